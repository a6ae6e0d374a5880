#pragma once
// The grown-ups' question before every way out of the app (the store, a web page): a panel over
// the running screen asks for a sum written in words ("What is seven plus five?"), which a child
// who cannot read yet cannot answer, with number keys to type it. The right answer closes the
// panel and lets the link open; a wrong one, the back key or a tap beside the panel closes it and
// nothing opens. While it is open it takes every touch and the back key: the screen below stays
// still. The setting "parentalGate" (default true) set false opens every link at once.
#include <functional>
#include <string>
#include <vector>

#include "engine/events.h"
#include "engine/label.h"
#include "engine/layer.h"
#include "engine/sprite.h"

class ParentalGate : public engine::Layer {
 public:
  // Runs `open` when a grown-up has answered (at once when the gate is switched off). Shows the
  // gate over the running scene; a gate already open there stays and this request is dropped.
  static void guard(std::function<void()> open);
  static engine::RefPtr<ParentalGate> create(std::function<void()> onPassed);

  using engine::Layer::init;  // the plain one stays as the engine calls it
  bool init(std::function<void()> onPassed);
  void onExit() override;
  // The question's answer, for tests: the sum as digits.
  const std::string& answer() const { return answer_; }
  static constexpr const char* kName = "gate";

 private:
  void build();
  void addKey(int digit, engine::Vec2 at);
  bool touchEnded(engine::Vec2 world);
  void type(int digit);
  // Closes the gate; `passed` runs the link after it has gone.
  void close(bool passed);

  std::function<void()> onPassed_;
  std::string answer_, typed_;
  engine::Sprite* panel_ = nullptr;
  engine::Label* shown_ = nullptr;
  std::vector<engine::Sprite*> keys_;  // by digit
  engine::RefPtr<engine::TouchListener> touches_;
  engine::RefPtr<engine::KeyListener> backKey_;
  bool closed_ = false;
};
