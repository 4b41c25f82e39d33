#pragma once
// The gate of the content editor. The admin panel is compiled only into
// builds made with QUORVAL_EDITOR (on for development builds, off for an
// exported one), and even there it opens only in a run given --editor, the
// one thing that sets the "editor" feature tag.
class Features;

class AdminAccess {
 public:
  static constexpr const char* EDITOR_TAG = "editor";
  static bool allowed(const Features& features);
};
