#ifndef KIVO_CODEC_STREAM_H
#define KIVO_CODEC_STREAM_H

#include "kivo-core/KIVOLuaSharedPtr.h"
#include "kivo-util/KIVOClosableStream.h"
#include "kivo-util/KIVOStreamLink.h"
#include "qx-util/streams/QXStream.h"

// What the stream reader and writer share: a codec (a low-level reader or
// writer) working over another script stream, the target, which stays pinned
// while the codec is attached, and the script methods that open and close it.
// Self makes its codecs: static Codec* MakeBase64(KIVOLuaState&) and
// MakeDeflate(KIVOLuaState&), which read their own arguments from 3 on.
template <typename Codec, typename Self>
class KIVOCodecStream : public KIVOClosableStream<Self>, public KIVOStreamLink {
public:
	void FillInterfaceTable(KIVOLuaState& state) override {
		KIVOStream::FillInterfaceTable(state);
		const luaL_Reg methods[] = {
			{"openBase64", _openBase64},
			{"openDeflate", _openDeflate},
			{nullptr, nullptr},
		};
		KIVOClosableStream<Self>::RegisterStreamMethods(state, methods);
	}

	~KIVOCodecStream() override { Close(); }

	void CloseLink() override { Close(); }

	// Streams stacked on this one finish first, then the codec, so a
	// writer's last bytes still reach the target.
	void Close() {
		CloseUsers();
		delete mCodec;
		mCodec = nullptr;
		this->SetQXStream(nullptr);
		// unlinked before the target is let go: letting go may destroy it
		Unlink();
		mTarget.Set(*this, nullptr);
	}

	// Takes the codec; false when the target has no stream or the codec would
	// not open on it (the codec then waits for the next close).
	bool Open(KIVOStream* target, Codec* codec) {
		Close();
		mCodec = codec;
		QXStream* stream = target->GetQXStream();
		if (!stream || !mCodec->Open(stream)) return false;
		mTarget.Set(*this, target);
		LinkTo(target);
		this->SetQXStream(mCodec);
		return true;
	}

private:
	static int _openBase64(lua_State* L) { return OpenMethod(L, Self::MakeBase64); }
	static int _openDeflate(lua_State* L) { return OpenMethod(L, Self::MakeDeflate); }

	// Closes, takes the target at 2, makes the codec and opens; no results
	// without a target.
	static int OpenMethod(lua_State* L, Codec* (*makeCodec)(KIVOLuaState&)) {
		KIVOLuaState state(L);
		Self* self = KIVOLogMgr::LuaSetup<Self>(state, "U");
		if (!self) return 0;
		self->Close();
		KIVOStream* target = state.GetLuaObject<KIVOStream>(2, true);
		if (!target) return 0;
		state.Push(self->Open(target, makeCodec(state)));
		return 1;
	}

	KIVOLuaSharedPtr<KIVOStream> mTarget;
	Codec* mCodec = nullptr;
};

#endif
