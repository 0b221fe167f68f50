/*
 * Lists the window's captions with a fallback for each, and chooses between the looked-up text and
 * that fallback.
 */
#include "i18n/ControlTexts.h"

#include "platform/CaselessCompare.h"

namespace inkbridge {

namespace {

constexpr ControlText kControls[] = {
    {"BT_ACCEPT", "Accept"},
    {"BT_HIDE", "Hide"},
    {"BT_SETTINGS", "Settings"},
    {"BT_QUIT", "Quit"},
    {"ST_LANGUAGE", "Language"},
    {"ST_SYSTEM", "System"},
    {"ST_SETTINGS", "Settings"},
    {"ST_TITLE_LOOP", "Loop"},
    {"ST_COM_LOOP", "COM Port"},
    {"ST_COM_LOOP2", "COM Port CNS"},
    {"ST_PRESET_LOOP", "Preset File"},
    {"ST_SEND_LOOP", "Send File"},
    {"ST_RECEIVE_LOOP", "Receive File"},
    {"ST_SENDSCAN_LOOP", "Send Scan"},
    {"ST_RECEIVESCAN_LOOP", "Receive Scan"},
    {"ST_COMMAND_LOOP", "Exchange Command"},
    {"ST_SYNCHRONIZE", "Synchronize", true},
    {"ST_KEYS_LOOP", "Key Status"},
};

}  // namespace

std::span<const ControlText> ControlTexts::All() {
  return kControls;
}

std::string ControlTexts::Resolve(std::string_view key, std::string lookedUp) {
  // A non-empty lookup always wins. Otherwise the key is matched without case: Resolve("bt_hide",
  // "") returns "Hide", and an unknown key returns an empty string.
  if (!lookedUp.empty()) return lookedUp;
  for (const auto& control : kControls) {
    if (CaselessCompare::Equal(control.key, key)) return std::string(control.fallback);
  }
  return {};
}

}  // namespace inkbridge
