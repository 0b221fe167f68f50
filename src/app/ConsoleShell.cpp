/*
 * Writes each shell event as one "[kind] text" line on the stream given at construction, flushing
 * after every line. Each public method holds the mutex while it updates the remembered title or
 * notification and writes, so lines from different threads do not interleave and the accessors
 * read a consistent state.
 */
#include "app/ConsoleShell.h"

namespace inkbridge {

namespace {

// Texts of the system use "//" or line breaks inside one message; a console line stays one line.
std::string OneLine(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Carriage returns are dropped and newlines become spaces, so "a\r\nb" prints as "a b".
    if (c == '\r') continue;
    out += c == '\n' ? ' ' : c;
  }
  return out;
}

}  // namespace

void ConsoleShell::Line(const std::string& kind, const std::string& text) {
  // A null stream prints nothing, though title and notification state still change.
  if (out_ == nullptr) return;
  std::fprintf(out_, "[%s] %s\n", kind.c_str(), OneLine(text).c_str());
  std::fflush(out_);
}

void ConsoleShell::SetTitle(const std::string& title) {
  std::lock_guard lock(mutex_);
  // A repeated title prints no line.
  if (title == title_) return;
  title_ = title;
  Line("title", title);
}

void ConsoleShell::ShowMessage(const std::string& caption, const std::string& text) {
  std::lock_guard lock(mutex_);
  Line("message", caption.empty() ? text : caption + ": " + text);
}

void ConsoleShell::ShowNotification(const std::string& text) {
  std::lock_guard lock(mutex_);
  notificationOpen_ = true;
  notification_ = text;
  Line("notification", text);
}

void ConsoleShell::CloseNotification() {
  std::lock_guard lock(mutex_);
  // Closing when none is open prints nothing.
  if (!notificationOpen_) return;
  notificationOpen_ = false;
  notification_.clear();
  Line("notification", "closed");
}

void ConsoleShell::SetLoopRunning(bool running) {
  std::lock_guard lock(mutex_);
  Line("loop", running ? "running" : "stopped");
}

void ConsoleShell::SetLoopStopping(const std::string& text) {
  std::lock_guard lock(mutex_);
  Line("loop", text);
}

std::string ConsoleShell::notification() const {
  std::lock_guard lock(mutex_);
  return notification_;
}

std::string ConsoleShell::title() const {
  std::lock_guard lock(mutex_);
  return title_;
}

}  // namespace inkbridge
