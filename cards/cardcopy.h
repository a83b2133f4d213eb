#pragma once
// The card copy file: one card's contents as 39 text lines, with which the
// user copies a card (F10 or Edit > Copy in an existing card) and pastes it
// into a new card of any card file, and through which a new project takes
// over the address and billing terms of its master project.
//
// The copy file MSTR<initials> and the save file PRJCT<initials> (one
// 2048-byte card: the card being edited while the master card is read) are
// read only by this user's own copy of the program, so they live in the
// user's private state directory (mode 0700), never in a directory that
// other users may read or write.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/cards.h"
#include "platform/files.h"

namespace calvenor {

inline constexpr int kCardCopyLines = 39;

// The copy file and the save file of the signed-in user (their names use
// only the safe characters of the initials).
std::string CardCopyFilePath();
std::string CardSaveFilePath();

// The 39 lines of the copy file: lines 1-29, 38 and 39 from `card` (money
// with two decimals, empty for 0; rate level and retainer interval empty for
// 0; the bill interval always as a number), lines 30-37 the texts of the
// eight Misc boxes, line 38 the note file name, line 39 `noteExt`.
std::vector<std::string> CardCopyLines(const TCardRecord& card, const std::array<std::string, 8>& miscTexts,
                                       std::string_view noteExt);

// Writes the lines to the copy file.
[[nodiscard]] platform::IoStatus WriteCardCopyFile(const std::vector<std::string>& lines);

// Reads the copy file: 39 lines, those missing at its end empty.
// kIoFileNotFound when there is none.
[[nodiscard]] platform::IoStatus ReadCardCopyFile(std::vector<std::string>& lines);

// Removes the copy file (a copy is pasted once).
void DeleteCardCopyFile();

// Puts `card` aside in the save file, reads it back, removes the file.
[[nodiscard]] platform::IoStatus WriteCardSaveFile(const TCardRecord& card);
[[nodiscard]] platform::IoStatus ReadCardSaveFile(TCardRecord& card);
void DeleteCardSaveFile();

}  // namespace calvenor
