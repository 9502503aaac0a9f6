#ifndef KIVO_SCRIPT_BYTES_H
#define KIVO_SCRIPT_BYTES_H

#include "kivo-core/KIVOLuaState.h"

#include <cstdint>
#include <functional>

class QXStream;

// The script values that hold bytes (data buffers, script streams) belong to
// the utility library, above the graphics code that decodes from them. That
// library installs how to reach their bytes; below it, code asks here.
class KIVOScriptBytes {
public:
	// kinds of value, as a bit set of the kinds a caller accepts
	static constexpr uint32_t NONE = 0;
	static constexpr uint32_t DATA_BUFFER = 0x01;
	static constexpr uint32_t STREAM = 0x02;

	using Reader = std::function<void(QXStream& stream)>;
	using Hook = uint32_t (*)(KIVOLuaState& state, int index, uint32_t kinds, const Reader& read);

	// Runs read over the bytes of the script value at the index when it is
	// one of the kinds asked for: a data buffer's bytes from the start, held
	// locked for the call; a script stream's own stream at its cursor.
	// Returns the kind read, or NONE (read not called) for any other value, a
	// stream with nothing attached, a buffer this thread holds already, or
	// when no library installed the hook.
	static uint32_t Read(KIVOLuaState& state, int index, uint32_t kinds, const Reader& read);
	static void SetReadHook(Hook hook);
};

#endif
