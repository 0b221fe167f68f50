#pragma once

namespace inkbridge {

// The configuration a job reader and writer work with, handed down as plain values by whoever owns
// the configuration. The defaults are those of a fresh installation.
struct JobSettings {
  int units = 6;          // printing units of the press, varnish unit included; at most 12
  int keysPerUnit = 34;   // ink keys (zones) per unit and side; at most 100
  int maxRange = 250;     // the console value that stands for a fully open key (fraction 1.0)
  bool reverseFrontSend = false;
  bool reverseBackSend = false;
  bool reverseFrontReceive = false;
  bool reverseBackReceive = false;

  // The same settings brought into the limits the job model can hold: units 0..12, keys 0..100,
  // MaxRange at least 1 (it divides).
  JobSettings Bounded() const;
};

}  // namespace inkbridge
