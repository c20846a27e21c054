#include "Platform/ImageCodec/JPEGDecompressor.hpp"

#include <bit>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE and size_t declared before it
#include <vector>

#include <jpeglib.h>
// After jpeglib.h: the warnings it numbers depend on the library's
// configuration (arithmetic coding among them), which jpeglib.h reads.
#include <jerror.h>

namespace plumet::ImageCodec::detail {

namespace {

// libjpeg ends a failed step by calling `error_exit`, which must not
// return: it jumps back to the step's `setjmp`. Every step is one member
// function that sets its jump before its first libjpeg call and creates no
// object with a destructor after it, so the jump leaves nothing behind.
struct Errors {
    jpeg_error_mgr manager; // first: libjpeg hands back its address
    std::jmp_buf jump;
    // A scan's data ran out at the end of the stream.
    bool endMet = false;
    // The decoder read blocks from the wrong bits somewhere.
    bool damaged = false;
};

Errors &errorsOf(j_common_ptr info) { return *reinterpret_cast<Errors *>(info->err); }

[[noreturn]] void giveUp(j_common_ptr info) { std::longjmp(errorsOf(info).jump, 1); }

// The stream in memory. Where it runs out, an end marker follows, once
// without a word; asked again, the decoder is reading past an end it has
// already been given, and that is said as libjpeg's own memory source says it.
struct Source {
    jpeg_source_mgr manager; // first: libjpeg hands back its address
    bool endGiven = false;
};

// A scan whose data ran out at `marker` before its last block: the rest of
// it is made up. At an end marker the stream ended early: one given after
// bytes that stopped, or one of the file's own after a progressive scan or
// before a sequential scan's last row of blocks. A sequential scan that
// meets the file's own end marker within its last row was damaged rather:
// a decoder that lost its place in damaged data reads the rest of such a
// scan as blocks of other lengths and comes to the end a few blocks short,
// where a download that stopped leaves whole rows unread (one that stopped
// within the last row and was closed with an end marker, a sliver of the
// picture, is told as damaged all the same). At any other marker (a
// restart marker, the next scan's) the scan's own data is short of its
// blocks, and the stream goes on: it is damaged.
void noteShortScan(j_decompress_ptr info, int marker) {
    Errors &errors = errorsOf(reinterpret_cast<j_common_ptr>(info));
    const bool endGiven = reinterpret_cast<const Source *>(info->src)->endGiven;
    const bool lastRow = info->input_iMCU_row + 1 >= info->total_iMCU_rows;
    if (marker == JPEG_EOI && (endGiven || info->progressive_mode || !lastRow))
        errors.endMet = true;
    else
        errors.damaged = true;
}

// Warnings are noted, never printed: the library prints nothing. Those
// that say the data ended or is damaged tell what the picture lacks; the
// others lose nothing: a sequential scan's odd band or bits, which the
// decoder passes over, and stray bytes between the last scan's data and the
// end marker, which some cameras write. Stray bytes after any other scan's
// data, where the next scan or a restart should begin, mean that its
// decoder finished its blocks before their data did.
void noteMessage(j_common_ptr info, int level) {
    if (level >= 0 || !info->is_decompressor)
        return;
    auto *decompress = reinterpret_cast<j_decompress_ptr>(info);
    Errors &errors = errorsOf(info);
    const int *parameters = info->err->msg_parm.i;
    switch (info->err->msg_code) {
    case JWRN_HIT_MARKER:
        noteShortScan(decompress, decompress->unread_marker);
        break;
    case JWRN_MUST_RESYNC:
        // The decoder looked for a restart marker and found the marker
        // that the first parameter names.
        if (parameters[0] == JPEG_EOI)
            errors.endMet = true;
        else
            errors.damaged = true;
        break;
    case JWRN_JPEG_EOF:
        errors.endMet = true;
        break;
    case JWRN_EXTRANEOUS_DATA:
        if (parameters[1] != JPEG_EOI && decompress->input_scan_number > 0)
            errors.damaged = true;
        break;
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_BOGUS_PROGRESSION:
        errors.damaged = true;
        break;
    default:
        break;
    }
    ++info->err->num_warnings;
}

void printNothing(j_common_ptr) {}

const JOCTET endOfImage[2] = {0xFF, JPEG_EOI};

void startSource(j_decompress_ptr) {}

boolean giveEndMarker(j_decompress_ptr info) {
    auto &source = *reinterpret_cast<Source *>(info->src);
    if (source.endGiven)
        WARNMS(info, JWRN_JPEG_EOF);
    source.endGiven = true;
    info->src->next_input_byte = endOfImage;
    info->src->bytes_in_buffer = sizeof endOfImage;
    return TRUE;
}

void skipBytes(j_decompress_ptr info, long count) {
    if (count <= 0)
        return;
    jpeg_source_mgr &source = *info->src;
    while (std::size_t(count) > source.bytes_in_buffer) {
        count -= long(source.bytes_in_buffer);
        giveEndMarker(info);
    }
    source.next_input_byte += count;
    source.bytes_in_buffer -= std::size_t(count);
}

void endSource(j_decompress_ptr) {}

// The pixel layout whose bytes in memory are our native-endian ARGB words.
constexpr J_COLOR_SPACE nativeArgb =
    std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;

} // namespace

struct JPEGDecompressor::State {
    jpeg_decompress_struct info{};
    Errors errors;
    Source source;
    std::span<const std::uint8_t> bytes;
    bool created = false;
};

JPEGDecompressor::JPEGDecompressor(std::span<const std::uint8_t> bytes)
    : state_(std::make_unique<State>()) {
    state_->bytes = bytes;
    jpeg_error_mgr &errors = state_->errors.manager;
    state_->info.err = jpeg_std_error(&errors);
    errors.error_exit = giveUp;
    errors.emit_message = noteMessage;
    errors.output_message = printNothing;
    jpeg_source_mgr &source = state_->source.manager;
    source.next_input_byte = bytes.data();
    source.bytes_in_buffer = bytes.size();
    source.init_source = startSource;
    source.fill_input_buffer = giveEndMarker;
    source.skip_input_data = skipBytes;
    source.resync_to_restart = jpeg_resync_to_restart;
    source.term_source = endSource;
}

JPEGDecompressor::~JPEGDecompressor() {
    if (state_->created)
        jpeg_destroy_decompress(&state_->info);
}

bool JPEGDecompressor::readHeader() {
    jpeg_decompress_struct &info = state_->info;
    if (setjmp(state_->errors.jump))
        return false;
    if (!state_->created) {
        jpeg_create_decompress(&info);
        state_->created = true;
        info.src = &state_->source.manager;
    }
    return jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
}

int JPEGDecompressor::width() const { return int(state_->info.image_width); }
int JPEGDecompressor::height() const { return int(state_->info.image_height); }

bool JPEGDecompressor::storedAsInk() const {
    return state_->info.jpeg_color_space == JCS_CMYK || state_->info.jpeg_color_space == JCS_YCCK;
}

bool JPEGDecompressor::chooseOutput(int eighths, int &outWidth, int &outHeight) {
    jpeg_decompress_struct &info = state_->info;
    if (setjmp(state_->errors.jump))
        return false;
    info.out_color_space = storedAsInk() ? JCS_CMYK : nativeArgb;
    info.scale_num = unsigned(eighths);
    info.scale_denom = 8;
    jpeg_calc_output_dimensions(&info);
    outWidth = int(info.output_width);
    outHeight = int(info.output_height);
    return true;
}

// Decodes into `rows`, one pointer for each row of the size chosen.
static bool decodeRows(jpeg_decompress_struct &info, Errors &errors, JSAMPROW *rows,
                       JDIMENSION count) {
    if (setjmp(errors.jump))
        return false;
    jpeg_start_decompress(&info);
    if (info.output_height != count)
        return false;
    while (info.output_scanline < info.output_height)
        jpeg_read_scanlines(&info, rows + info.output_scanline,
                            info.output_height - info.output_scanline);
    jpeg_finish_decompress(&info);
    return true;
}

bool JPEGDecompressor::readPixels(std::uint8_t *target, std::size_t stride) {
    // The size `chooseOutput` gave is the size decoding starts at.
    const JDIMENSION count = state_->info.output_height;
    std::vector<JSAMPROW> rows(count);
    for (JDIMENSION y = 0; y < count; ++y)
        rows[y] = target + std::size_t(y) * stride;
    return decodeRows(state_->info, state_->errors, rows.data(), count);
}

PictureFlaw JPEGDecompressor::flaw() const {
    if (state_->errors.damaged)
        return PictureFlaw::damaged;
    return state_->errors.endMet ? PictureFlaw::endsEarly : PictureFlaw::none;
}

} // namespace plumet::ImageCodec::detail
