/*
 * Names a mount, opens its archive and maps absolute paths to paths inside it.
 */
#include "qx-vfs/QXVfsMount.h"

int QXVfsMount::Init(const std::string& virtualPath) {
	mVirtualPath = virtualPath;
	size_t end = mVirtualPath.size();
	if (end > 0 && mVirtualPath[end - 1] == '/') --end;
	// For "/a/data/" end is 7 and slash 2, so the name is "data"; "/" gives an empty name.
	const size_t slash = end > 0 ? mVirtualPath.rfind('/', end - 1) : std::string::npos;
	const size_t start = slash == std::string::npos ? 0 : slash + 1;
	mName = mVirtualPath.substr(start, end - start);
	return 0;
}

int QXVfsMount::SetArchive(const char* archivePath) {
	auto package = std::make_unique<QXVfsZipPackage>();
	if (package->Open(archivePath) != 0) return -1;
	mPackage = std::move(package);
	return 0;
}

std::optional<std::string> QXVfsMount::GetPathInArchive(const std::string& absolutePath) const {
	if (!mPackage) return std::nullopt;
	if (absolutePath.size() <= mVirtualPath.size()) return std::string();
	std::string rest = absolutePath.substr(mVirtualPath.size());
	// FindDir ignores whatever follows the last slash, so a missing file in an existing folder
	// still passes.
	if (!mPackage->FindDir(rest.c_str())) return std::nullopt;
	return rest;
}
