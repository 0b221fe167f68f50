#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace inkbridge {

// Each verb of the inkbridge command adds its sub-command to the application here. The callback of
// the chosen verb stores the process exit code in exitCode.
// (One declaration per verb; the definitions live in <Name>Verb.cpp beside this file.)

// "inkbridge config": every configuration field with the value in force and where it came from.
void AddConfigVerb(CLI::App& app, int& exitCode);

// The --family option of the verbs that start from an application folder (man, kba, komori,
// shinohara); without it the family INI file present in the folder decides. Returned, so a verb
// can require it.
CLI::Option* AddFamilyOption(CLI::App& verb, std::string& family);

// inkbridge log [FILE] [--html] [--follow]: the scrambled activity log as plain text or HTML.
void AddLogVerb(CLI::App& app, int& exitCode);

// inkbridge inspect JOBFILE: what a console would receive from a job file.
void AddInspectVerb(CLI::App& app, int& exitCode);

// inkbridge run (also without a verb): the bridge in the current folder until SIGINT or SIGTERM.
void AddRunVerb(CLI::App& app, int& exitCode);

// inkbridge demo [--folder DIR] [--once]: a demo press in a fresh folder, a scan and a preset.
void AddDemoVerb(CLI::App& app, int& exitCode);

// inkbridge check-port N: whether serial port N opens, in the settings page's words.
void AddCheckPortVerb(CLI::App& app, int& exitCode);

// inkbridge netmap [--family F] [--device NAME] [--node N]: the nodes on the ARCNET.
void AddNetmapVerb(CLI::App& app, int& exitCode);

// inkbridge sim man-rci [--link PATH | --tcp PORT] [faults]: a simulated console until SIGINT or
// SIGTERM; prints "ready ADDRESS" once the bridge can reach it.
void AddSimVerb(CLI::App& app, int& exitCode);

// inkbridge sim komori --protocol N [--link PATH | --tcp PORT] [press] [faults]: a simulated
// Komori console of any protocol 0..10, added below the sim verb.
void AddSimKomoriVerb(CLI::App& sim, int& exitCode);

// inkbridge detect [--family F]: the Komori auto-detection on the configured console line of the
// current folder; prints "pqc=... Kom=...".
void AddDetectVerb(CLI::App& app, int& exitCode);
// inkbridge sim kba (--arcnet udp:HOST:BASEPORT [--node N] | --tcp PORT) [--colortronic]
// [--state FILE] [faults]: a KBA console; added to the sim verb.
void AddSimKbaVerb(CLI::App& sim, int& exitCode);
// inkbridge sim touchscreen [--udp PORT] [--address A]: the touch-screen computer's receiver;
// prints "ready udp:A:PORT", then each command received with the ms since the one before.
void AddSimTouchscreenVerb(CLI::App& sim, int& exitCode);
// inkbridge sim web95 --arcnet udp:HOST:BASEPORT --nodes N,N,... [--state FILE] [faults]: a
// System 95 web-press console, one ARCNET node per station; added to the sim verb.
void AddSimWeb95Verb(CLI::App& sim, int& exitCode);
// inkbridge sim web90 --console PATH --press PATH [faults]: a System 90 console and its press.
void AddSimWeb90Verb(CLI::App& sim, int& exitCode);

// inkbridge init --family F [--folder DIR]: a new application folder for a press of family F.
void AddInitVerb(CLI::App& app, int& exitCode);

}  // namespace inkbridge
