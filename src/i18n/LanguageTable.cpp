/*
 * Keeps the shared active language file and the unit configuration behind one mutex, and turns
 * keys into display text. Load finds a file through LanguageFolder and Activate swaps it in.
 * Lookup copies the file's text and the unit settings under the lock. Outside the lock it then
 * decodes entities, falls back to DefaultTexts, turns "//" into line breaks and fills the unit
 * mismatch message.
 */
#include "i18n/LanguageTable.h"

#include <array>
#include <utility>

#include "platform/CaselessCompare.h"
#include "i18n/ControlTexts.h"
#include "i18n/DefaultTexts.h"
#include "i18n/LanguageFolder.h"
#include "i18n/PlaceholderText.h"

namespace inkbridge {

namespace {

// Searching resumes after the inserted text, so a replacement is never scanned again: replacing
// "//" by a newline in "a////b" gives "a\n\nb".
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (auto pos = text.find(from); pos != std::string::npos;
       pos = text.find(from, pos + to.size())) {
    text.replace(pos, from.size(), to);
  }
}

// The parser has decoded the text once already; this second decoding goes one entity at a time in
// this order, so a file that writes "&amp;lt;" shows "<", as translators' files expect.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kEntities = {{
    {"&quot;", "\""},
    {"&apos;", "'"},
    {"&amp;", "&"},
    {"&lt;", "<"},
    {"&gt;", ">"},
}};

}  // namespace

LanguageTable& LanguageTable::Instance() {
  static LanguageTable table;
  return table;
}

bool LanguageTable::Load(std::string_view applicationFolder, std::string_view language,
                         Clock& clock) {
  auto file = LanguageFolder::Find(applicationFolder, language, clock);
  bool found = file != nullptr;
  Activate(std::move(file));
  return found;
}

void LanguageTable::Activate(std::unique_ptr<LanguageFile> file) {
  std::lock_guard lock(mutex_);
  file_ = std::move(file);
}

std::string LanguageTable::ActiveLanguage() const {
  std::lock_guard lock(mutex_);
  return file_ != nullptr ? file_->name() : std::string();
}

std::string LanguageTable::Lookup(std::string_view key) const {
  std::string text;
  int units = 0;
  bool komoriVarnish = false;
  {
    std::lock_guard lock(mutex_);
    if (file_ != nullptr) text = file_->Text(key).value_or(std::string());
    units = units_;
    komoriVarnish = komoriVarnish_;
  }
  for (const auto& [entity, character] : kEntities) ReplaceAll(text, entity, character);
  // This runs after entity decoding, so an element that is missing or empty takes the built-in
  // text, and built-in texts are never entity-decoded.
  if (text.empty()) text = std::string(DefaultTexts::Find(key).value_or(std::string_view()));
  ReplaceAll(text, "//", "\n");
  if (CaselessCompare::Equal(key, "MSG_31")) {
    std::string unitText = std::to_string(units);
    // With 6 units and no varnish unit, a text such as "%d units, varnish %s" becomes "6 units,
    // varnish not active".
    text = PlaceholderText::Fill(text,
                                 {{'d', unitText}, {'s', komoriVarnish ? "active" : "not active"}});
  }
  return text;
}

std::string LanguageTable::ControlCaption(std::string_view key) const {
  return ControlTexts::Resolve(key, Lookup(key));
}

void LanguageTable::SetUnitConfiguration(int units, bool komoriVarnish) {
  std::lock_guard lock(mutex_);
  units_ = units;
  komoriVarnish_ = komoriVarnish;
}

}  // namespace inkbridge
