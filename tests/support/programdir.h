#pragma once
// A program directory for tests of the start: the files the build copies
// beside the program.

#include <filesystem>

namespace calvenor::test {

// Copies the installed files of the build (the texts NOTICES.TXT, the holiday
// tables JWYEAR.LBF and JWTYPE.LBF, the icon CALVENOR.ICO and, with
// `helpPages`, the help pages) into the directory `dir`.
void InstallProgramFiles(const std::filesystem::path& dir, bool helpPages = false);

// Copies the pictures of the build (the day cells' and the day list's
// pictures, FLASH.ICO and the tool buttons' pictures in toolbar/) into the
// directory `dir`.
void InstallProgramPictures(const std::filesystem::path& dir);

}  // namespace calvenor::test
