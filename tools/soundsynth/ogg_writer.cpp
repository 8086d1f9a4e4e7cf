/*
 * Encodes a whole mono PCM buffer into one Ogg Vorbis file in a single call. The three Vorbis
 * header packets are written first, then samples pass in chunks through analysis to blocks,
 * packets and pages until the page marked end of stream is on disk. The ok flag stops the writing
 * at the first failed page, but the libvorbis and libogg state is still cleared. Failures come
 * back as text, and an empty string means success.
 */
#include "ogg_writer.h"

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <cstdio>
#include <memory>

namespace synth {
namespace {

// unique_ptr calls this for a non-null pointer only, so a failed fopen does not reach fclose.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

bool writePage(std::FILE* f, const ogg_page& page) {
    return std::fwrite(page.header, 1, static_cast<size_t>(page.header_len), f) ==
               static_cast<size_t>(page.header_len) &&
           std::fwrite(page.body, 1, static_cast<size_t>(page.body_len), f) ==
               static_cast<size_t>(page.body_len);
}

}  // namespace

std::string writeOggVorbis(const std::string& path, const std::string& name, const std::vector<int16_t>& pcm,
                           int rate, double quality) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) return "cannot write " + path;

    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 1, rate, static_cast<float>(quality)) != 0) {
        vorbis_info_clear(&vi);
        return "the encoder refuses mono " + std::to_string(rate) + " Hz at quality " +
               std::to_string(quality);
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "TITLE", name.c_str());
    vorbis_comment_add_tag(&vc, "COMMENT", "VANGUARD soundsynth");

    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);

    // A 32-bit FNV-1a hash of the name; the mask clears the top bit so that the serial fits a
    // non-negative int.
    uint32_t serial = 2166136261u;
    for (unsigned char c : name) serial = (serial ^ c) * 16777619u;
    ogg_stream_state os;
    ogg_stream_init(&os, static_cast<int>(serial & 0x7fffffff));

    bool ok = true;
    ogg_page page;
    {
        ogg_packet header, comments, codebooks;
        vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
        ogg_stream_packetin(&os, &header);
        ogg_stream_packetin(&os, &comments);
        ogg_stream_packetin(&os, &codebooks);
        // The audio starts on a fresh page, as decoders expect.
        while (ok && ogg_stream_flush(&os, &page) != 0) ok = writePage(file.get(), page);
    }

    constexpr size_t kChunk = 1024;
    size_t pos = 0;
    bool eos = false;
    while (ok && !eos) {
        const size_t count = std::min(kChunk, pcm.size() - pos);
        // 2500 samples go in as 1024, 1024 and 452; the next pass finds none left and submits 0,
        // which makes the encoder flush and mark its last packet. Empty input gets here at once.
        if (count == 0) {
            vorbis_analysis_wrote(&vd, 0);  // end of stream
        } else {
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(count));
            for (size_t i = 0; i < count; ++i) buffer[0][i] = pcm[pos + i] / 32768.0f;
            vorbis_analysis_wrote(&vd, static_cast<int>(count));
            pos += count;
        }
        // One submission may complete no block or several, so all that are ready are drained
        // before more samples go in.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                while (ok && !eos && ogg_stream_pageout(&os, &page) != 0) {
                    ok = writePage(file.get(), page);
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
    }

    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    // The flush brings out errors on data still buffered, since FileCloser drops the result of
    // fclose.
    if (!ok || std::fflush(file.get()) != 0) return "write error on " + path;
    return "";
}

}  // namespace synth
