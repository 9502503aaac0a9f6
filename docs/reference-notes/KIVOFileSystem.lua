return {
	about = "Files, folders, listings, paths and zip archives mounted as folders.",
	notes = {
		"relative paths start at the working directory (`setWorkingDirectory`), and paths inside a mounted archive reach its entries, read only: deleting, renaming or making folders there returns false.",
	},
	functions = {
		affirmPath = { "(path: string) -> nothing", "makes every missing folder along the path" },
		checkFileExists = { "(fileName: string) -> exists: boolean", "true when the path is a file (false for a folder)" },
		checkPathExists = { "(path: string) -> exists: boolean", "true when the path is a folder (false for a file)" },
		copy = { "(srcPath: string, destPath: string) -> copied: boolean", "copies a file (replacing destPath, its folders made) or a whole folder tree; false when the source is missing or a copy fails" },
		deleteDirectory = { "(path: string, recursive: boolean = false) -> deleted: boolean", "removes the folder; a non-empty one only when recursive (then with everything in it); true when it is already missing" },
		deleteFile = { "(fileName: string) -> deleted: boolean", "removes the file; true when it is already missing" },
		getAbsoluteDirectoryPath = { "(path: string) -> path: string", "the absolute folder path, `.` and `..` resolved, backslashes as `/`, always ending in `/`" },
		getAbsoluteFilePath = { "(path: string) -> path: string", "the absolute file path, `.` and `..` resolved, backslashes as `/`" },
		getRelativePath = { "(path: string) -> path: string", "the path relative to the working directory (with `../` steps where needed)" },
		getWorkingDirectory = { "() -> path: string", "the working directory that relative paths start at" },
		listDirectories = { "(path: string = nil) -> names: table", "the names (no path) of the folders in the folder, or the working directory when nil; nothing when the folder cannot be entered" },
		listFiles = { "(path: string = nil) -> names: table", "the names (no path) of the files in the folder, or the working directory when nil; nothing when the folder cannot be entered" },
		mountVirtualDirectory = { "(path: string, archive: string = nil) -> mounted: boolean", "makes the zip archive file readable as the folder path (replacing a mount there); without an archive takes the mount of the path away" },
		rename = { "(oldPath: string, newPath: string) -> renamed: boolean", "renames or moves a file; false when oldPath is no file (folders cannot be moved this way)" },
		setWorkingDirectory = { "(path: string) -> changed: boolean", "the folder relative paths start at (a folder or a folder inside a mounted archive); false when it is not there" },
	},
}
