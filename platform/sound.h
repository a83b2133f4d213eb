#pragma once
// Sounds: the warning beep and the alarm's sound file. Neither ever waits
// for the sound to end. Tests record them with RecordDesktopActions
// (platform/desktop.h).

#include <string_view>

namespace calvenor::platform {

// The system's short warning sound.
void Beep();

// Plays a sound file without waiting for it; a missing file, a missing audio
// device or a file that cannot be played gives a Beep instead. A new sound
// stops the one still playing.
void PlaySoundFile(std::string_view path);

// True while the sound file started last is still playing.
bool SoundFilePlaying();

}  // namespace calvenor::platform
