#pragma once

#include <functional>

#include <QByteArray>
#include <QString>

namespace vexlane {

/// One sound on the default audio output, played by the program's audio module. The module
/// (Qt Multimedia and the sound system's libraries with it) is loaded the first time the
/// program plays a sound, so none of it is loaded while the program starts. UI thread only.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    /// Starts `pcm` (interleaved samples of `bitsPerSample`: 8 unsigned, 16 or 32 signed) at
    /// `volume` (0 to 1); `ended` runs once, when the sound has played to its end or the
    /// output stopped. Returns why it did not start; empty when it started.
    virtual QString start(const QByteArray& pcm, int sampleRate, int channels, int bitsPerSample,
                          double volume, std::function<void()> ended) = 0;
};

/// The module's entry points, found by these names.
using MakeAudioOutput = AudioOutput* (*)();
using HasAudioOutput = bool (*)();
inline constexpr char kMakeAudioOutput[] = "vexlane_make_audio_output";
inline constexpr char kHasAudioOutput[] = "vexlane_has_audio_output";

} // namespace vexlane
