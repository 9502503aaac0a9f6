#ifndef KIVO_FMOD_STUDIO_SOUND_H
#define KIVO_FMOD_STUDIO_SOUND_H

#include "kivo-core/KIVOLuaObject.h"

#include <cstdint>

class AudioSound;
class KIVODataBuffer;

// One sound of the context's sound system, loaded from a path or from the
// bytes of a data buffer. How it was loaded is its kind, and the kind picks
// the group it plays in: plain (master), music (streamed) or effect (sample).
class KIVOFmodStudioSound : public virtual KIVOLuaObject {
public:
	enum : uint32_t {
		TYPE_PLAIN = 0,
		TYPE_BGM = 1,
		TYPE_SFX = 2,
	};

	KIVOFmodStudioSound();
	~KIVOFmodStudioSound() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOFmodStudioSound"; }
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	// Nothing happens while a sound is held or without a sound system. The
	// async choice is taken as false: every load blocks.
	void LoadFile(const char* path, bool streaming, bool async);
	// The kit copies the bytes: the buffer may change or go afterwards.
	void LoadData(KIVODataBuffer& buffer, bool streaming);
	void Release();

	uint32_t GetType() const { return mType; }
	AudioSound* GetSound() { return mSound; }

private:
	static int _load(lua_State* L);
	static int _loadBGM(lua_State* L);
	static int _loadSFX(lua_State* L);
	static int _release(lua_State* L);

	// a path or a data buffer at index 2
	static void LoadArgument(KIVOLuaState& state, KIVOFmodStudioSound& self, bool streaming, bool async);

	AudioSound* mSound = nullptr;
	uint32_t mType = TYPE_PLAIN;
};

#endif
