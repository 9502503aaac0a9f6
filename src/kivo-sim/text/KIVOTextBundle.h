#ifndef KIVO_TEXT_BUNDLE_H
#define KIVO_TEXT_BUNDLE_H

#include "kivo-core/KIVOLuaObject.h"
#include "qx-util/containers/QXLeanArray.h"

#include <cstdint>

class QXStream;

// A gettext message catalogue (".mo", either byte order) held as a private
// copy, answering lookups through the catalogue's own hash table. Offsets
// and counts come from the file: every read is checked against the copy, so
// a damaged catalogue finds less, never reads past its bytes.
class KIVOTextBundle : public virtual KIVOLuaObject {
public:
	KIVOTextBundle();
	~KIVOTextBundle() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOTextBundle"; }
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	void Clear();
	// The stream's bytes from its cursor to its end become the catalogue.
	// False, and the bundle empty, when they are not all read, are shorter
	// than the header, or have an unknown magic or no hash table.
	bool LoadFromStream(QXStream& stream);
	// The whole file, read through the virtual file system.
	bool LoadFromFile(const char* path);

	// The translation of the key, or the key pointer itself when there is
	// none. Translations live in the bundle until its next load.
	const char* Lookup(const char* key) const;
	// The index of the key string equal to the key, or -1.
	int32_t FindMessage(const char* key) const;
	// Key and translation strings by index; null when the catalogue places
	// them, or their terminating zero byte, outside its bytes.
	const char* GetKey(uint32_t index) const;
	const char* GetTranslation(uint32_t index) const;

private:
	static int _load(lua_State* L);
	static int _lookup(lua_State* L);

	size_t DataSize() const;
	// False when the word does not lie wholly inside the catalogue.
	bool readInt4(uint64_t offset, uint32_t& word) const;
	const char* StringAt(uint32_t tableOffset, uint32_t index) const;

	// the catalogue's bytes and one zero byte past them, so that every
	// string in the copy is terminated, whatever the file holds
	QXLeanArray<uint8_t> mData;
	bool mSwapped = false;
	uint32_t mStringCount = 0;
	uint32_t mKeyTableOffset = 0;
	uint32_t mTranslationTableOffset = 0;
	uint32_t mHashTableSize = 0;
	uint32_t mHashTableOffset = 0;
};

// The PJW string hash gettext files their hash tables with.
uint32_t hashpjw(const char* text);

#endif
