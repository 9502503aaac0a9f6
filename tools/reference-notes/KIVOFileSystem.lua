local TODO

return {
	about = "Files, folders, listings, paths and zip archives mounted as folders.",
	functions = {
		affirmPath = { "() -> nothing", TODO },
		checkFileExists = { "() -> nothing", TODO },
		checkPathExists = { "() -> nothing", TODO },
		copy = { "() -> nothing", TODO },
		deleteDirectory = { "(a2: boolean = false) -> nothing", TODO },
		deleteFile = { "() -> nothing", TODO },
		getAbsoluteDirectoryPath = { "() -> nothing", TODO },
		getAbsoluteFilePath = { "() -> nothing", TODO },
		getRelativePath = { "() -> nothing", TODO },
		getWorkingDirectory = { "() -> nothing", TODO },
		listDirectories = { "() -> nothing", TODO },
		listFiles = { "() -> nothing", TODO },
		mountVirtualDirectory = { "(a2: string = nil) -> nothing", TODO },
		rename = { "() -> nothing", TODO },
		setWorkingDirectory = { "() -> nothing", TODO },
	},
}
