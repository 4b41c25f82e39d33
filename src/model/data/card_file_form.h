#pragma once
// The card file as the content editor writes it: every entry in one normal
// form (whole numbers as integers at any depth, tier 1 to 6, normalised
// tags, attack and health mirrored into their base and maximum keys, no
// legacy text keys, whose texts live in the locale tables), printed with one
// tab per level, sorted keys and a final newline. The card database reads
// what is written here.
#include <string>
#include <vector>

#include "core/dict_fwd.h"

class CardFileForm {
 public:
  static constexpr int MIN_TIER = 1;
  static constexpr int MAX_TIER = 6;

  // Keys older card files used for texts.
  static const std::vector<std::string>& legacy_text_fields();

  // A copy in which every number within rounding of a whole number is that
  // integer, at every depth; keys are untouched.
  static Dict integral_numbers(const Dict& value);
  // Trimmed, lower-case, "clief" read as "cleave", empties and repeats
  // dropped, first occurrence order; anything but an array gives [].
  static Dict normalize_tags(const Dict& raw);
  static Dict normalize_card(const Dict& raw);

  // The text of the file for these entries, each in normal form.
  static std::string file_text(const std::vector<Dict>& cards);

  // Reading a card file for editing: its object entries in normal form.
  enum class Fault { NONE, MISSING, UNREADABLE, NOT_ARRAY };
  struct ReadResult {
    Fault fault = Fault::NONE;
    int error = 0;  // the open error of an unreadable file
    std::vector<Dict> cards;
  };
  static ReadResult read(const std::string& path);
};
