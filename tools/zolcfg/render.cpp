#include "render.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "refusal.h"

namespace zolcfg {

namespace {

// Characters of a UTF-8 text: every byte that does not continue a sequence.
std::size_t Width(const std::string& text) {
  // Continuation bytes look like 10xxxxxx, so the two bytes C3 A9 count as one character: C3 & C0
  // is C0, A9 & C0 is 80.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// The refusal of output that did not reach standard output (a full disk, a closed pipe); `error`
// is the errno of the failed write, 0 when the system gave none.
[[noreturn]] void OutputFailed(int error) {
  std::string what = "cannot write the output";
  if (error != 0) what += std::string(": ") + std::strerror(error);
  throw Refusal(what);
}

}  // namespace

std::string Readable(const Json& value) {
  if (value.is_null()) return "-";
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number()) return value.dump();
  if (value.is_array()) {
    std::string joined;
    // The separator depends on the text so far, so empty items at the front leave no comma.
    for (const Json& item : value) joined += (joined.empty() ? "" : ", ") + Readable(item);
    return joined;
  }
  if (value.contains("size")) return value["size"].dump() + " bytes";
  if (value.contains("extension")) {
    std::string shown =
        Readable(value["description"]) + " (*." + Readable(value["extension"]) + ")";
    return value.value("userdefined", "") == "1" ? shown + " [user-defined]" : shown;
  }
  return value.dump();
}

std::string Table(const std::vector<std::string>& header,
                  const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> widths(header.size());
  for (std::size_t c = 0; c < header.size(); ++c) widths[c] = Width(header[c]);
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size() && c < widths.size(); ++c)
      widths[c] = std::max(widths[c], Width(row[c]));
  }
  std::string out;
  auto line = [&](const std::vector<std::string>& cells) {
    for (std::size_t c = 0; c < cells.size(); ++c) {
      out += cells[c];
      if (c + 1 < cells.size()) out.append(widths[c] - Width(cells[c]) + 2, ' ');
    }
    // An empty last cell leaves no padding behind.
    while (!out.empty() && out.back() == ' ') out.pop_back();
    out += '\n';
  };
  line(header);
  for (const auto& row : rows) line(row);
  return out;
}

void StandardOutput::Json(const zolcfg::Json& document) { PrintJson(document); }

void StandardOutput::Text(const std::string& text) { PrintText(text); }

void PrintJson(const Json& document) {
  // With the replace handler, invalid UTF-8 is printed as U+FFFD instead of making dump throw.
  PrintText(document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
}

void PrintText(const std::string& text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) OutputFailed(errno);
}

void FinishOutput() {
  errno = 0;
  // An earlier write may have failed while the buffer was passed on, leaving only the error flag.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) OutputFailed(errno);
}

}  // namespace zolcfg
