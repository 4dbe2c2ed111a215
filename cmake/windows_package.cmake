# What the Windows build makes besides the programs: their resources, the zip and the installer.
