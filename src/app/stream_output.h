// The console as a plain byte stream, for redirected standard output (and, drawn as text,
// for a terminal too small for the screen: terminal.h). Pieces and line ends go out as
// bytes (every line end as CR LF); cursor moves, clearing and the scrolling region mean
// nothing on a stream. The fit rule and tab_to count the columns of the stream's own
// current line, not the model's.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnwick {

/// How many bytes the stream gathers before it writes them, on a terminal too.
inline constexpr std::size_t kStreamGathered = 64 * 1024;

/// The stream output's state.
struct StreamOutput {
  int fd = -1;          ///< descriptor written to; -1 keeps the bytes in `pending`
  std::string pending;  ///< bytes gathered and not yet written
  int column = 1;       ///< the column on the stream's current line; it may pass 80
};

/// Spaces up to column tab_target(n) of the stream's line, ending the line first when beyond.
void tab_to(StreamOutput& stream, int n);

/// The piece's bytes, after a line end when the fit rule asks for one; codes 10 and 13 go
/// out as CR LF.
void put_text(StreamOutput& stream, std::string_view piece);

/// put_text for a piece of glyphs only (glyph_run(piece) == piece.size()), not looked at again.
void put_glyphs(StreamOutput& stream, std::string_view piece);

/// Ends the stream's line with CR LF; the next piece starts in column 1.
void end_line(StreamOutput& stream);

/// Writes the gathered bytes; once a signal is pending, only what the output takes at once.
void flush_stream(StreamOutput& stream);

}  // namespace tarnwick
