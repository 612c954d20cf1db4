// Every sound the game plays, synthesised as 8000 Hz mono 16-bit WAVE:
// the menu sounds, the gameplay effects, the logo jingle and the intro
// music, and the volume test sound.
#include <functional>

#include "ContentBuilder.h"
#include "Synth.h"

namespace gamecontent {

namespace {

// One sound: its resource id, a label that nothing in this file reads, the length in ms of the Mix
// buffer, and a callback that draws into that buffer. AddSounds creates the buffer from lengthMs
// before it calls draw.
struct SoundRow {
  u32 id;
  const char* role;
  u32 lengthMs;
  std::function<void(Mix&)> draw;
};

// A run of notes (MIDI numbers) of one length each.
void Arpeggio(Mix& m, u32 startMs, u32 stepMs, std::initializer_list<i32> notes, Wave wave, double amp) {
  // Each note starts stepMs after the one before and lasts two steps, so neighbours overlap by one
  // step. For "star power ready", step 70 and four notes start at 0, 70, 140 and 210, and the last
  // ends at 350, inside the 360 ms row.
  u32 t = startMs;
  for (i32 n : notes) {
    m.Tone(t, stepMs * 2, Mix::Note(n), Mix::Note(n), wave, amp);
    t += stepMs;
  }
}

// The table is built on the first call and reused after that; its order is the order AddSounds
// writes the resources.
const std::vector<SoundRow>& Sounds() {
  static const std::vector<SoundRow> rows = {
      {0x09000254, "menu select", 140,
       [](Mix& m) {
         m.Tone(0, 70, 880, 880, Wave::Square, 0.35);
         // Draws are timed to end within the row's length: this tone starts at 60 and lasts 80, so
         // it ends at 140, the row's full length.
         m.Tone(60, 80, 1320, 1320, Wave::Square, 0.35);
       }},
      {0x09000274, "menu back", 140, [](Mix& m) { m.Tone(0, 140, 660, 400, Wave::Square, 0.35); }},
      {0x090002A8, "menu move", 40, [](Mix& m) { m.Tone(0, 40, 1200, 1200, Wave::Triangle, 0.4); }},
      {0x090002D3, "star power on, streak milestone", 400,
       [](Mix& m) {
         m.Tone(0, 400, 400, 1600, Wave::Saw, 0.4);
         m.Tone(150, 250, 2400, 2400, Wave::Sine, 0.2);
       }},
      {0x090002B0, "miss (lead)", 160,
       [](Mix& m) {
         m.Tone(0, 160, 146, 110, Wave::Square, 0.4);
         m.Tone(0, 60, 0, 0, Wave::Noise, 0.3);
       }},
      {0x090002D5, "miss (bass)", 160,
       [](Mix& m) {
         m.Tone(0, 160, 82, 65, Wave::Square, 0.45);
         m.Tone(0, 60, 0, 0, Wave::Noise, 0.3);
       }},
      {0x090002BD, "miss (rhythm)", 160,
       [](Mix& m) {
         m.Tone(0, 160, 196, 147, Wave::Square, 0.4);
         m.Tone(0, 60, 0, 0, Wave::Noise, 0.3);
       }},
      {0x09000294, "highway slide-in", 420,
       [](Mix& m) {
         m.Tone(0, 420, 0, 0, Wave::Noise, 0.35);
         m.Tone(0, 420, 200, 900, Wave::Sine, 0.2);
       }},
      {0x090002AD, "song outro", 1100, [](Mix& m) { Arpeggio(m, 0, 160, {60, 64, 67, 72, 76, 79}, Wave::Triangle, 0.4); }},
      {0x09000289, "phrase completed", 260,
       [](Mix& m) {
         m.Tone(0, 160, 1046, 1046, Wave::Sine, 0.4);
         m.Tone(90, 170, 1568, 1568, Wave::Sine, 0.4);
       }},
      {0x09000277, "star power ready", 360, [](Mix& m) { Arpeggio(m, 0, 70, {72, 76, 79, 84}, Wave::Sine, 0.4); }},
      {0x09000251, "star power on (second)", 320,
       [](Mix& m) {
         m.Tone(0, 320, 0, 0, Wave::Noise, 0.2);
         m.Tone(0, 320, 3000, 2000, Wave::Sine, 0.2);
       }},
      {0x090002B6, "star power off", 320, [](Mix& m) { m.Tone(0, 320, 1200, 300, Wave::Saw, 0.35); }},
      {0x090002C7, "rock meter past 66, intro music", 1700,
       [](Mix& m) {
         Arpeggio(m, 0, 120, {55, 59, 62, 67}, Wave::Square, 0.25);
         // The chord starts at 480, while the fourth arpeggio note (360 + 240) still sounds until
         // 600. It holds until 1680, inside the 1700 ms row.
         m.Held(480, 1200, Mix::Note(67), Wave::Triangle, 0.3);
         m.Held(480, 1200, Mix::Note(71), Wave::Triangle, 0.25);
         m.Held(480, 1200, Mix::Note(74), Wave::Triangle, 0.25);
       }},
      {0x0900024D, "rock meter below 33", 650, [](Mix& m) { Arpeggio(m, 0, 180, {64, 60, 57}, Wave::Square, 0.3); }},
      {0x09000260, "rock meter below 66", 280, [](Mix& m) { Arpeggio(m, 0, 110, {67, 62}, Wave::Triangle, 0.35); }},
      {0x0900024E, "rock meter past 33", 280, [](Mix& m) { Arpeggio(m, 0, 110, {62, 67}, Wave::Triangle, 0.35); }},
      {0x0900025E, "spare effect", 60, [](Mix& m) { m.Tone(0, 60, 2000, 1800, Wave::Sine, 0.3); }},
      {0x090002C4, "logo jingle", 2600,
       [](Mix& m) {
         // Six steps of 150 put the last note at 750, ending at 1050. The held triad runs from 900
         // to 2500 against the 2600 ms row.
         Arpeggio(m, 0, 150, {48, 55, 60, 64, 67, 72}, Wave::Triangle, 0.35);
         m.Held(900, 1600, Mix::Note(60), Wave::Sine, 0.25);
         m.Held(900, 1600, Mix::Note(64), Wave::Sine, 0.2);
         m.Held(900, 1600, Mix::Note(67), Wave::Sine, 0.2);
       }},
      {0x09000271, "volume test", 500, [](Mix& m) { m.Held(0, 500, 660, Wave::Triangle, 0.5); }},
  };
  return rows;
}

}  // namespace

void AddSounds(Builder& b) {
  b.Comment("Sounds: 8000 Hz mono 16-bit WAVE.");
  for (const SoundRow& row : Sounds()) {
    // Each row gets a fresh buffer of its own length, so nothing one draw adds carries into the
    // next sound.
    Mix mix(row.lengthMs);
    row.draw(mix);
    b.Resource(row.id, kAttrWave, Kind::Sound, mix.WaveFile());
  }
}

}  // namespace gamecontent
