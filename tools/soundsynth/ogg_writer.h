#pragma once
// Ogg Vorbis encoding of the synthesiser's 16-bit mono samples (libvorbisenc, libogg).

#include <cstdint>
#include <string>
#include <vector>

namespace synth {

/// Encodes mono 16-bit PCM at `rate` Hz with vorbis VBR quality `quality` into `path`. The
/// stream serial number comes from the file's name, so the same samples give the same bytes.
/// Returns "" on success, else what went wrong.
std::string writeOggVorbis(const std::string& path, const std::string& name, const std::vector<int16_t>& pcm,
                           int rate, double quality);

}  // namespace synth
