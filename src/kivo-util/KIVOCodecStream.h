#ifndef KIVO_CODEC_STREAM_H
#define KIVO_CODEC_STREAM_H

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaSharedPtr.h"
#include "kivo-core/KIVOStream.h"
#include "kivo-util/KIVOStreamLink.h"
#include "qx-util/QXStream.h"

// What the stream reader and writer share: a codec (a low-level reader or
// writer) working over another script stream, the target, which stays pinned
// while the codec is attached.
template <typename Codec>
class KIVOCodecStream : public virtual KIVOStream, public KIVOStreamLink {
public:
	~KIVOCodecStream() override { Close(); }

	void CloseLink() override { Close(); }

	// Streams stacked on this one finish first, then the codec, so a
	// writer's last bytes still reach the target.
	void Close() {
		CloseUsers();
		delete mCodec;
		mCodec = nullptr;
		SetQXStream(nullptr);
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
		SetQXStream(mCodec);
		return true;
	}

protected:
	// The script close method of class Self.
	template <typename Self>
	static int CloseMethod(lua_State* L) {
		KIVOLuaState state(L);
		Self* self = KIVOLogMgr::LuaSetup<Self>(state, "U");
		if (self) self->Close();
		return 0;
	}

	// The script open methods of class Self: close, take the target at 2,
	// make the codec (reading its own arguments) and open; no results
	// without a target.
	template <typename Self, typename MakeCodec>
	static int OpenMethod(lua_State* L, MakeCodec makeCodec) {
		KIVOLuaState state(L);
		Self* self = KIVOLogMgr::LuaSetup<Self>(state, "U");
		if (!self) return 0;
		self->Close();
		KIVOStream* target = state.GetLuaObject<KIVOStream>(2, true);
		if (!target) return 0;
		state.Push(self->Open(target, makeCodec(state)));
		return 1;
	}

private:
	KIVOLuaSharedPtr<KIVOStream> mTarget;
	Codec* mCodec = nullptr;
};

#endif
