#pragma once

#include <cstdint>

#include "platform/SerialMessages.h"

namespace inkbridge {

// Timer ids of the job loop. The id tells the tick which system it belongs to, so they stay the
// numbers the bridge has always used.
inline constexpr unsigned kTimerManRci = 0x300;            // "MAN LoopLink", RCI console
inline constexpr unsigned kTimerManWindows = 0x350;        // "MAN LoopLink", Windows console
inline constexpr unsigned kTimerWebSerial = 0x100;         // "MAN LoopWeb", System 90
inline constexpr unsigned kTimerWebArcnet = 0x110;         // "MAN LoopWeb", System 95
inline constexpr unsigned kTimerArcnetKeepAlive = 0x111;   // System 95 keep-alive counter
inline constexpr unsigned kTimerKba = 0x500;               // "KBA Arcnet", "KBA Ethernet"
inline constexpr unsigned kTimerKomori = 0x700;            // "Komori" (500 ms)
inline constexpr unsigned kTimerShinohara = 0x800;         // "Shinohara"
inline constexpr unsigned kTimerSwitchboxReturn = 0x2000;  // relays back to rest
inline constexpr unsigned kTimerStartRetry = 0x2100;       // "Start" again after a refusal
inline constexpr unsigned kTimerJobRecheck = 0x2200;       // a job file still being written

inline constexpr std::int64_t kJobTickPeriodMs = 1000;
inline constexpr std::int64_t kKomoriTickPeriodMs = 500;

// Messages handled on the loop thread. wParam carries the data; nothing else travels with them.
inline constexpr unsigned kMsgTrayIcon = 0x401;
// The serial ports' messages (kMsgSerialFirst..kMsgSerialLast, kMsgSerialNotify) are in
// platform/SerialMessages.h, beside the ports that post them.
inline constexpr unsigned kMsgTransferBusy = 0x844c;           // wParam 1: transfer begins, 0: ends
inline constexpr unsigned kMsgSystem90Tick = 0x844d;           // System 90 tick thread, every 2 ms
inline constexpr unsigned kMsgSystem95Poll = 0x844e;           // System 95 poll thread, every 20 ms
inline constexpr unsigned kMsgManWindowsRelayTick = 0x844f;    // MAN WIN relay tick, every 2 ms
inline constexpr unsigned kMsgNewInkKeysChanged = 0x8450;      // PathCurrentJob "newInkKeys.xml"
inline constexpr unsigned kMsgKomoriTransferChanged = 0x8451;  // "transfertoCVKomori.xml"
inline constexpr unsigned kMsgCurrentJobChanged = 0x8452;      // the current-job file
inline constexpr unsigned kMsgKbaPoll = 0x8453;                // KBA poll thread, every 20 ms
inline constexpr unsigned kMsgConfigCfgChanged = 0x8454;       // suite "config.cfg", re-imported
// PathCommands "statusCVPToPressConnection.xml"
inline constexpr unsigned kMsgPressConnectionStatusChanged = 0x8455;
// The suite's "pressconnection.xml", re-imported
inline constexpr unsigned kMsgPressConnectionChanged = 0x8456;
inline constexpr unsigned kMsgScanSystemLog = 0x84d3;  // a new measurement log appeared

// A job folder changed: run a tick now instead of waiting for the timer. Chosen clear of every
// number above, which the suite's side and the consoles' threads use.
inline constexpr unsigned kMsgRunTickNow = 0x8500;
// Ours: a touch-screen synchronisation is through; wParam is its mode (1 or 2).
inline constexpr unsigned kMsgTouchscreenDone = 0x8501;

// How long the watchers let a file settle before acting and keep quiet after a post.
inline constexpr std::int64_t kSuiteFileSettleMs = 1000;  // "config.cfg", "pressconnection.xml"
inline constexpr std::int64_t kWatchedFileSettleMs = 50;
inline constexpr std::int64_t kWatchedFileHoldoffMs = 500;
inline constexpr std::int64_t kJobFolderSettleMs = 20;

}  // namespace inkbridge
