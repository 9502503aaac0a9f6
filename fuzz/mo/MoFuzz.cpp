// Message catalogues (.mo files) read by the text bundle. Every key the
// catalogue lists, and every piece of the input between zero bytes, is
// looked up; a key found must be the key asked for, and its lookup must
// give that entry's translation.
#include "FuzzCheck.h"

#include "kivo-sim/sim/AKUSim.h"
#include "kivo-sim/text/KIVOTextBundle.h"
#include "qx-util/streams/QXByteStream.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

void LookUp(const KIVOTextBundle& bundle, const char* key) {
	const int32_t found = bundle.FindMessage(key);
	const char* translation = bundle.Lookup(key);
	if (found < 0) {
		if (translation != key) FuzzDisagree("a key not in the catalogue", translation, "the key itself");
		return;
	}
	const char* listed = bundle.GetKey(static_cast<uint32_t>(found));
	if (!listed || strcmp(listed, key) != 0) {
		FuzzDisagree("the key found", listed ? FuzzPrintable(listed, strlen(listed)) : "none",
			FuzzPrintable(key, strlen(key)));
	}
	const char* expected = bundle.GetTranslation(static_cast<uint32_t>(found));
	if (expected && translation != expected && strcmp(translation, expected) != 0) {
		FuzzDisagree("a key's translation", FuzzPrintable(translation, strlen(translation)),
			FuzzPrintable(expected, strlen(expected)));
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	FuzzAffirmContext(AKUSimSetupContext);
	std::vector<uint8_t> copy(data, data + size);
	QXByteStream stream;
	stream.SetBuffer(copy.data(), static_cast<uint32_t>(copy.size()), static_cast<uint32_t>(copy.size()));
	KIVOTextBundle bundle;
	if (!bundle.LoadFromStream(stream)) return 0;
	for (uint32_t i = 0; i < 64; ++i) {
		if (const char* key = bundle.GetKey(i)) LookUp(bundle, std::string(key).c_str());
		bundle.GetTranslation(i);
	}
	const std::string text(reinterpret_cast<const char*>(data), size);
	size_t pieces = 0;
	for (size_t at = 0; at < text.size() && pieces < 64; ++pieces) {
		const size_t end = std::min(text.find('\0', at), text.size());
		LookUp(bundle, text.substr(at, end - at).c_str());
		at = end + 1;
	}
	return 0;
}
