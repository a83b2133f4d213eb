/*
 * Sounds the beep and plays one file at a time through Qt, or notes both in the DesktopRecord
 * while one is active. PlaySoundFile checks file, recording and audio device in that order, and
 * failures end in Beep, which does its own recording.
 */
#include "platform/sound.h"

#include <QApplication>
#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/internal/qtbridge.h"

namespace calvenor::platform {

void Beep() {
  if (DesktopRecord* rec = DesktopRecording()) {
    ++rec->beeps;
    return;
  }
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) QApplication::beep();
}

namespace {

// One player for the program, made on first use.
QMediaPlayer*& Player() {
  static QMediaPlayer* player = nullptr;
  return player;
}

}  // namespace

void PlaySoundFile(std::string_view path) {
  if (!FileExists(path)) {
    Beep();
    return;
  }
  if (DesktopRecord* rec = DesktopRecording()) {
    if (!rec->audioOutput) {
      Beep();
      return;
    }
    rec->sounds.emplace_back(path);
    return;
  }
  if (QCoreApplication::instance() == nullptr || QMediaDevices::audioOutputs().isEmpty()) {
    Beep();
    return;
  }
  QMediaPlayer*& player = Player();
  if (player == nullptr) {
    // The application object owns the player and the player owns its output, so nothing here
    // deletes them.
    player = new QMediaPlayer(QCoreApplication::instance());
    player->setAudioOutput(new QAudioOutput(player));
    // Playback errors can arrive after PlaySoundFile has returned, so their Beep hangs on this
    // signal, connected once for the player's life.
    QObject::connect(player, &QMediaPlayer::errorOccurred, player, [](QMediaPlayer::Error, const QString&) { Beep(); });
  }
  player->stop();
  player->setSource(QUrl::fromLocalFile(internal::QtPathOf(path)));
  player->play();
}

bool SoundFilePlaying() {
  if (DesktopRecord* rec = DesktopRecording()) return rec->soundPlaying;
  const QMediaPlayer* player = Player();
  return player != nullptr && player->playbackState() == QMediaPlayer::PlayingState;
}

}  // namespace calvenor::platform
