// Reading tagged parameter strings of 1 KB, 100 KB and 1 MB (in UTF-16 units), well-formed and
// hostile: the cost per unit stays flat, so reading is linear in the input length.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "params/to_xml_stream.h"

namespace {

// `piece` repeated to `units` units (cut at the end), between `head` and `tail`.
std::u16string Fill(std::u16string_view head, std::u16string_view piece, std::u16string_view tail,
                    size_t units) {
  std::u16string text(head);
  while (text.size() + tail.size() < units) text.append(piece);
  text.resize(units - tail.size());
  return text.append(tail);
}

// Distinct well-formed elements, some with attributes.
std::u16string Elements(size_t units) {
  std::u16string text;
  for (size_t i = 0; text.size() < units; ++i) {
    const std::u16string name = u"element" + std::u16string(1, char16_t(u'a' + i % 26)) +
                                std::u16string(1, char16_t(u'a' + i / 26 % 26)) +
                                std::u16string(1, char16_t(u'a' + i / 676 % 26));
    text += u"<" + name + (i % 3 == 0 ? u" kind=\"one two\" n=3>" : u">") + u" some text " + u"</" +
            name + u">";
  }
  return text;
}

// A name of period "a</" with its own closing tag near-missed all through the text, then found.
std::u16string NearMissClosingTags(size_t units) {
  const std::u16string name = Fill(u"", u"a</", u"", units / 4);
  std::u16string text = u"<" + name + u">";
  const std::u16string closing = u"</" + name + u">";
  return Fill(text, u"</" + name.substr(0, name.size() / 2), closing, units);
}

const std::function<std::u16string(size_t)> kShapes[] = {
    Elements,
    [](size_t n) { return Fill(u"", u"<a>", u"", n); },                  // unterminated tags
    [](size_t n) { return Fill(u"", u"<", u">", n); },                   // all '<', one '>'
    [](size_t n) { return Fill(u"<a>", u">", u"", n); },                 // '>' everywhere
    [](size_t n) { return Fill(u"", u"<a>1</a>>", u"", n); },            // '>' between elements
    [](size_t n) { return Fill(u"<a k=\"", u"x y ", u"\">v</a>", n); },  // huge attribute text
    [](size_t n) { return Fill(u"<a k=", u"=", u">v</a>", n); },         // attribute of '='
    NearMissClosingTags,
};
const char* const kShapeNames[] = {"elements",    "unterminated", "open_only", "close_only",
                                   "stray_close", "attribute",    "equals",    "near_miss"};

void ReadShape(benchmark::State& state) {
  const std::u16string input = kShapes[state.range(0)](size_t(state.range(1)));
  state.SetLabel(kShapeNames[state.range(0)]);
  for (auto _ : state) {
    ToXMLStream stream;
    benchmark::DoNotOptimize(stream.SetText(input));
    benchmark::DoNotOptimize(stream.Elements().size());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size() * sizeof(char16_t)));
  state.SetComplexityN(state.range(1));
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int64_t shape = 0; shape < int64_t(std::size(kShapes)); ++shape) {
    for (int64_t units : {int64_t(1) << 10, int64_t(100) << 10, int64_t(1) << 20})
      b->Args({shape, units});
  }
}

}  // namespace

BENCHMARK(ReadShape)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
