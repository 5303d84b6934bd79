/* Reads INI files with inih and writes every key as JSON: {"file": {"section": {"key": "value"}}}.
 * The floor the whole-configuration export is measured against: a parser that only splits lines.
 * Usage: inih_dump FILE...   (a section met again later is written again, as inih reports it) */
#include <ini.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct Output {
  char* bytes;
  size_t length, capacity;
  char section[512]; /* the section whose object is open; inih's sections are shorter */
  int sectionOpen, keysInSection, sectionsInFile;
};

static void Append(struct Output* out, const char* text, size_t length) {
  if (out->length + length > out->capacity) {
    size_t capacity = out->capacity ? out->capacity : 1 << 16;
    while (capacity < out->length + length) capacity *= 2;
    char* grown = realloc(out->bytes, capacity);
    if (grown == NULL) {
      fputs("inih_dump: out of memory\n", stderr);
      exit(1);
    }
    out->bytes = grown;
    out->capacity = capacity;
  }
  memcpy(out->bytes + out->length, text, length);
  out->length += length;
}

static void AppendText(struct Output* out, const char* text) { Append(out, text, strlen(text)); }

/* A JSON string: quotes, backslashes and control characters escaped, other bytes as they are. */
static void AppendString(struct Output* out, const char* text) {
  Append(out, "\"", 1);
  for (const char* p = text; *p; ++p) {
    const unsigned char c = (unsigned char)*p;
    if (c == '"' || c == '\\') {
      char escaped[2] = {'\\', (char)c};
      Append(out, escaped, 2);
    } else if (c < 0x20) {
      char escaped[8];
      snprintf(escaped, sizeof escaped, "\\u%04x", c);
      AppendText(out, escaped);
    } else {
      Append(out, p, 1);
    }
  }
  Append(out, "\"", 1);
}

static int OnKey(void* user, const char* section, const char* name, const char* value) {
  struct Output* out = user;
  if (!out->sectionOpen || strcmp(section, out->section) != 0) {
    if (out->sectionOpen) AppendText(out, "}");
    if (out->sectionsInFile++) AppendText(out, ",");
    AppendString(out, section);
    AppendText(out, ":{");
    snprintf(out->section, sizeof out->section, "%s", section);
    out->sectionOpen = 1;
    out->keysInSection = 0;
  }
  if (out->keysInSection++) AppendText(out, ",");
  AppendString(out, name);
  AppendText(out, ":");
  AppendString(out, value ? value : "");
  return 1;
}

int main(int argc, char** argv) {
  struct Output out = {0};
  AppendText(&out, "{");
  for (int i = 1; i < argc; ++i) {
    if (i > 1) AppendText(&out, ",");
    AppendString(&out, argv[i]);
    AppendText(&out, ":{");
    out.sectionOpen = 0;
    out.sectionsInFile = 0;
    const int result = ini_parse(argv[i], OnKey, &out);
    if (result < 0) {
      fprintf(stderr, "inih_dump: cannot read %s\n", argv[i]);
      return 1;
    }
    if (out.sectionOpen) AppendText(&out, "}");
    AppendText(&out, "}");
  }
  AppendText(&out, "}\n");
  fwrite(out.bytes, 1, out.length, stdout);
  free(out.bytes);
  return 0;
}
