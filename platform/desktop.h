#pragma once
// What the program asks of the desktop: opening a document, a web address or
// a new e-mail through the user's own programs, and starting a program. Nothing here goes through a shell: a program gets its arguments as
// a list, and addresses are built with every character percent-encoded that
// could change their meaning.
//
// Texts and paths are Windows-1252 text; the addresses built here are plain
// ASCII.

#include <string>
#include <string_view>
#include <vector>

namespace calvenor::platform {

// ---------------------------------------------------------------------------
// Addresses

// "file://" and the absolute path (a relative one taken from the current
// directory), percent-encoded.
std::string FileUrl(std::string_view path);

// A new e-mail to `address` with the subject and the body given:
// "mailto:" address "?Subject=" subject "&Body=" body, each percent-encoded
// (line ends in the body as %0D%0A).
std::string MailtoUrl(std::string_view address, std::string_view subject, std::string_view body);

// The web address in `text` (trimmed): one beginning with "http://" or
// "https://" (any case) as it stands, one beginning with "www." with
// "http://" in front; blanks, quotes and characters outside ASCII are
// percent-encoded. Empty for anything else (no other kind of address is
// opened from text).
std::string WebUrl(std::string_view text);

// ---------------------------------------------------------------------------
// Actions

// Opens an address built above with the desktop's program for it. False when
// the address is malformed or the desktop could not open it.
bool OpenUrl(std::string_view url);

// Opens a file with the desktop's program for its type.
bool OpenDocument(std::string_view path);

// Starts `program` with `args`, each passed as one argument, detached from
// this process; `working_dir` empty keeps the current one. False when it
// could not be started.
bool StartProgram(std::string_view program, const std::vector<std::string>& args,
                  std::string_view working_dir = {});

// ---------------------------------------------------------------------------
// Tests

// While a record is set, the actions above and the sounds of
// platform/sound.h are written into it instead of being done (the choice
// between a sound and a beep still runs).
struct DesktopRecord {
  std::vector<std::string> urls;                    // OpenUrl and OpenDocument
  std::vector<std::vector<std::string>> programs;  // program, then its arguments
  std::vector<std::string> sounds;                  // sound files started
  int beeps = 0;
  bool audioOutput = true;                          // false: a desktop without an audio output
  bool soundPlaying = false;                        // what SoundFilePlaying answers
};
void RecordDesktopActions(DesktopRecord* record);  // nullptr acts for real again
DesktopRecord* DesktopRecording();                 // the record set, or nullptr

}  // namespace calvenor::platform
