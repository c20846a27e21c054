#pragma once

// A JPEG stream written again in another coding without decoding its
// pixels, as an author's tools rewrite one: progressive, arithmetic-coded,
// with restart markers, or in scans of the test's own choosing. The coefficients stay as they
// are, so the picture is the same.

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio> // jpeglib.h needs FILE and size_t declared before it
#include <cstdlib>
#include <memory>
#include <vector>

#include <jpeglib.h>

namespace plumet::testing {

struct JPEGCoding {
    bool progressive = false;
    bool arithmetic = false;
    // A restart marker after every so many rows of blocks; 0: none.
    int restartRows = 0;
    // Scans of the test's own choosing, in order: components by their index
    // in the frame, the band Ss to Se and the bits Ah to Al. Empty: the
    // library's own scans for the coding (for a progressive picture of
    // three components, ten).
    std::vector<jpeg_scan_info> scans;
};

namespace transcoding {
// libjpeg ends a failed step by calling `error_exit`, which must not
// return; one handler serves both objects.
struct Errors {
    jpeg_error_mgr manager; // first: libjpeg hands back its address
    std::jmp_buf jump;
};
[[noreturn]] inline void giveUp(j_common_ptr info) {
    std::longjmp(reinterpret_cast<Errors *>(info->err)->jump, 1);
}
inline void printNothing(j_common_ptr) {}
struct Output {
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    ~Output() { std::free(buffer); }
};
} // namespace transcoding

// `jpeg` in the coding `coding`; empty when libjpeg refuses either.
inline std::vector<std::uint8_t> transcoded(const std::vector<std::uint8_t> &jpeg,
                                            const JPEGCoding &coding) {
    // On the heap, so that what libjpeg wrote into them is read after a
    // jump back.
    auto errors = std::make_unique<transcoding::Errors>();
    auto output = std::make_unique<transcoding::Output>();
    auto in = std::make_unique<jpeg_decompress_struct>();
    auto out = std::make_unique<jpeg_compress_struct>();
    in->err = out->err = jpeg_std_error(&errors->manager);
    errors->manager.error_exit = transcoding::giveUp;
    errors->manager.output_message = transcoding::printNothing;
    jpeg_create_decompress(in.get());
    jpeg_create_compress(out.get());
    std::vector<std::uint8_t> result;
    if (setjmp(errors->jump) == 0) {
        jpeg_mem_src(in.get(), jpeg.data(), jpeg.size());
        jpeg_read_header(in.get(), TRUE);
        jvirt_barray_ptr *coefficients = jpeg_read_coefficients(in.get());
        jpeg_copy_critical_parameters(in.get(), out.get());
        out->arith_code = coding.arithmetic ? TRUE : FALSE;
        out->restart_in_rows = coding.restartRows;
        if (!coding.scans.empty()) {
            out->scan_info = coding.scans.data();
            out->num_scans = int(coding.scans.size());
        } else if (coding.progressive) {
            jpeg_simple_progression(out.get());
        }
        jpeg_mem_dest(out.get(), &output->buffer, &output->size);
        jpeg_write_coefficients(out.get(), coefficients);
        jpeg_finish_compress(out.get());
        jpeg_finish_decompress(in.get());
        result.assign(output->buffer, output->buffer + output->size);
    }
    jpeg_destroy_compress(out.get());
    jpeg_destroy_decompress(in.get());
    return result;
}

} // namespace plumet::testing
