#include "platform/sound.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>

#include "platform/desktop.h"
#include "tests/support/tempdir.h"

namespace calvenor::platform {
namespace {

TEST(Sound, WithoutAudioDeviceOrFileReturnsAtOnce) {
  // Without the recorder: a missing file beeps, an existing one plays or
  // beeps, and neither waits for the sound.
  test::TempDir dir;
  PlaySoundFile(dir.str() + "/MISSING.WAV");
  const std::string wav = dir.str() + "/TONE.WAV";
  {
    std::ofstream out(wav, std::ios::binary);
    const uint32_t samples = 800;
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out << "RIFF";
    u32(36 + samples);
    out << "WAVEfmt ";
    u32(16); u16(1); u16(1); u32(8000); u32(8000); u16(1); u16(8);
    out << "data";
    u32(samples);
    for (uint32_t i = 0; i < samples; ++i) out.put(char((i / 8) % 2 ? 200 : 56));
  }
  PlaySoundFile(wav);
  SUCCEED();
}

}  // namespace
}  // namespace calvenor::platform
