/*
 * Guards the session and loop pointers with one mutex, so the window thread can post, stop and
 * read keys while the loop thread attaches and detaches. Post wraps the work so that it receives
 * the session pointer taken under the lock.
 */
#include "gui/LoopHandle.h"

namespace inkbridge {

void LoopHandle::Attach(BridgeSession* session, MessageLoop* loop) {
  std::lock_guard lock(mutex_);
  session_ = session;
  loop_ = loop;
  // A Quit that came before the loop attached ends that loop at once.
  if (quit_ && loop_ != nullptr) loop_->Quit();
}

void LoopHandle::Detach() {
  std::lock_guard lock(mutex_);
  session_ = nullptr;
  loop_ = nullptr;
}

bool LoopHandle::Post(std::function<void(BridgeSession&)> work) {
  std::lock_guard lock(mutex_);
  if (loop_ == nullptr) return false;
  BridgeSession* session = session_;
  // The session outlives every task of the loop: it is detached and closed only after Run().
  return loop_->PostTask([session, work = std::move(work)] { work(*session); });
}

bool LoopHandle::AnnounceStop() {
  std::lock_guard lock(mutex_);
  return session_ != nullptr && session_->AnnounceStop();
}

void LoopHandle::Quit() {
  std::lock_guard lock(mutex_);
  quit_ = true;
  if (loop_ != nullptr) loop_->Quit();
}

bool LoopHandle::attached() const {
  std::lock_guard lock(mutex_);
  return loop_ != nullptr;
}

bool LoopHandle::ReadKeys(InkKeyMonitor::State& state, std::uint64_t sinceGeneration) const {
  std::lock_guard lock(mutex_);
  if (session_ == nullptr) return false;
  // An unchanged generation means nothing new: false is returned and state is left untouched, so
  // the caller keeps its view.
  if (session_->keys().generation() == sinceGeneration) return false;
  state = session_->keys().Get();
  return true;
}

}  // namespace inkbridge
