/*
 * Sets up what a level shares, places it on entry and handles the chrome touches, the photograph
 * and the closing popup. create must succeed before the rest is used, and enter then gives the
 * chrome buttons their parent. A photograph runs from chromeTouch through startPhotograph to the
 * screen capture, whose callback leads to onScreenShot2 and the preview. photoPending_ links these
 * steps, so each successful photograph is handed over once, whichever exit comes first.
 */
#include "game/scenes/levels/LevelSkeleton.h"

#include <utility>

#include "engine/actions.h"
#include "engine/director.h"
#include "engine/ease.h"
#include "engine/events.h"
#include "engine/files.h"
#include "engine/nodefile.h"
#include "engine/settings.h"
#include "engine/texture.h"
#include "game/app/SettingsKeys.h"
#include "game/framework/NativeBridge.h"
#include "game/framework/loadAd.h"
#include "game/scenes/front/GamePlaySceneSelection.h"
#include "game/scenes/front/LevelUp.h"

namespace {
const char* const kPhoto = "GalleryImageName.png";
}

bool LevelSkeleton::create(const Setup& s) {
  setup_ = s;
  engine::TextureCache::instance().clear();
  auto& events = engine::EventDispatcher::instance();
  events.setAccelerometerEnabled(true);
  auto tilt = engine::AccelerationListener::create();
  tilt->onSample = [](const engine::Acceleration&) {};  // the levels ignore the tilt
  events.addWithSceneGraphPriority(tilt.get(), &level_);
  level_.routeTouches(true);

  auto& settings = engine::Settings::instance();
  settings.setInt(keys::sceneTurn, s.sceneTurn);
  for (const char* key : s.resetKeys)
    settings.setInt(key, 0);

  level_.addBannerBackdrop();

  particles.create(s.extraParticles);

  engine::RefPtr<engine::Node> root = engine::loadNode(s.nodeFile);
  // On failure main and the chrome pointers are still null, so a caller that gets false must not
  // go on to enter.
  if (!root) return false;
  main = root.get();
  // The timeline is optional: without one mainTimeline stays null and the level still loads.
  if (auto timeline = engine::loadTimeline(s.nodeFile)) {
    main->runAction(timeline);
    mainTimeline = timeline.get();
  }
  main->setPosition(0, 0);
  level_.addChild(engine::RefPtr<engine::Node>(main), 0);

  auto frame = engine::Sprite::create("captureFrame.png");
  frame->setPosition(320, 480);
  frame->setVisible(false);
  main->addChild(frame, 5);
  captureFrame = frame.get();

  // The buttons have no parent until enter, so these owning references are what keeps them alive;
  // home and capture only borrow them.
  homeOwned_ = engine::Sprite::create("home.png");
  captureOwned_ = engine::Sprite::create("capture.png");
  home = homeOwned_.get();
  capture = captureOwned_.get();
  return true;
}

void LevelSkeleton::enter() {
  level_.loadInterAd(&level_, nullptr);
  level_.setSceneScale(&level_);
  if (setup_.rowChrome) {
    home->setPosition(450, 893);
    level_.addSoundButton(510, 893, &level_);
    capture->setPosition(570, 893);
  } else {
    home->setPosition(604.83f, 901.05f);
    level_.addSoundButton(604.83f, 840.81f, &level_);
    capture->setPosition(604.83f, 780.58f);
  }
  // On a second entry the buttons are already children of the level and are only repositioned.
  if (!home->parent()) level_.addChild(engine::RefPtr<engine::Node>(home), 1);
  if (!capture->parent()) level_.addChild(engine::RefPtr<engine::Node>(capture), 1);
  // Released only after addChild, when the level holds the buttons itself; any earlier would
  // destroy them.
  homeOwned_ = nullptr;
  captureOwned_ = nullptr;
  particles.enter(&level_);
}

engine::Node* LevelSkeleton::find(std::initializer_list<const char*> path) const {
  engine::Node* n = main;
  for (const char* name : path) {
    // A missing name ends the walk with null rather than a call through a null node. An empty path
    // gives main itself.
    if (!n) return nullptr;
    n = n->childByName(name);
  }
  return n;
}

engine::Timeline* LevelSkeleton::attachTimeline(engine::Node* node, const std::string& file) const {
  if (!node) return nullptr;
  auto timeline = engine::loadTimeline(file);
  if (!timeline) return nullptr;
  node->runAction(timeline);
  // The returned pointer is borrowed: the node running the timeline keeps it alive, so it must not
  // be used once that action is gone.
  return timeline.get();
}

engine::Action* LevelSkeleton::cues(Cues script) {
  return cuesOn(&level_, std::move(script));
}

engine::Action* LevelSkeleton::cuesOn(engine::Node* node, Cues script) {
  if (!node) return nullptr;
  std::vector<engine::FinitePtr> steps;
  steps.reserve(script.size() * 2);
  for (Cue& cue : script) {
    // Delays add up along the script: cues with 0.5, 1.0 and 0.25 run at 0.5, 1.5 and 1.75
    // seconds.
    steps.push_back(engine::delay(cue.delay));
    steps.push_back(engine::call(std::move(cue.fn)));
  }
  engine::FinitePtr sequence = engine::sequence(std::move(steps));
  node->runAction(sequence);
  return sequence.get();
}

unsigned LevelSkeleton::stopEffectsAndPlay(const std::string& file, bool loop) {
  level_.stopAllEffect();
  return level_.playEffect(file, loop);
}

void LevelSkeleton::attachHint(const std::string& nodeName, const std::string& timelineFile) {
  // If the node is not found, both hint pointers end up null, and pointAt and pauseHint quietly do
  // nothing.
  hint = main ? main->childByName(nodeName) : nullptr;
  hintTimeline = attachTimeline(hint, timelineFile);
}

void LevelSkeleton::pointAt(const std::string& animation) {
  if (hintTimeline) hintTimeline->play(animation, true);
}

void LevelSkeleton::pauseHint() {
  if (hintTimeline) hintTimeline->gotoFrameAndPause(0);
}

bool LevelSkeleton::gateOpen() const {
  return level_.isSceneTouchEnable() &&
         !engine::Settings::instance().getBool(keys::touchStateParentScene, false);
}

bool LevelSkeleton::chromeTouch(const engine::Touch& touch) {
  engine::Vec2 local = level_.toNodeSpace(touch.location);
  // Comes before the button tests, so the particle also bursts when a button takes the touch.
  LevelParticles::burstAt(particles.touch, local);
  if (home->boundingBox().contains(local)) {
    // The preview may still be in flight, and leaving the scene would keep it from landing and
    // sending the picture.
    sendPendingPhoto();
    engine::EventDispatcher::instance().removeAllListeners();
    level_.stopAllActions();
    // Silences the level before the selection sound starts, so that this sound is not stopped with
    // the others.
    level_.stopAllEffect();
    level_.playEffect("sounds/selection.mp3");
    engine::Settings::instance().setInt(keys::HandPointerPosition, 2);
    level_.runScene(GamePlaySceneSelection::createScene().get());
    return true;
  }
  if (capture->boundingBox().contains(local)) {
    startPhotograph();
    return true;
  }
  return false;
}

void LevelSkeleton::touchMoved(const engine::Touch& touch) {
  if (particles.touch) particles.touch->setPosition(level_.toNodeSpace(touch.location));
}

void LevelSkeleton::touchEnded() {
  if (particles.touch) particles.touch->stopSystem();
}

void LevelSkeleton::showChrome(bool shown) {
  home->setVisible(shown);
  capture->setVisible(shown);
  shown ? level_.showSoundBtn() : level_.hideSoundBtn();
  for (const std::string& name : setup_.captureHidden) {
    if (engine::Node* n = main->childByName(name)) n->setVisible(shown);
  }
}

void LevelSkeleton::startPhotograph() {
  sendPendingPhoto();  // before the capture writes over its picture
  // Closes the gate until onScreenShot2 reopens it, so a second tap cannot start another capture
  // in between.
  level_.disableSceneTouch();
  level_.playEffect("sounds/Camera.mp3");
  showChrome(false);
  captureFrame->setVisible(true);
  // Undoes the scale that setSceneScale gave the level, for the picture only; onScreenShot2
  // applies it again.
  level_.setScale(1, 1);
  // Every photograph uses the same file name, so a cached texture could show the previous picture
  // in the new preview.
  engine::TextureCache::instance().clear();
  engine::Director::instance().captureScreen(kPhoto, setup_.screenShotDone);
}

void LevelSkeleton::onScreenShot2(bool succeeded, const std::string&) {
  // Touches, chrome and scale come back before the result is checked, so a failed capture does not
  // leave the level locked or bare.
  level_.enableSceneTouch();
  showChrome(true);
  level_.setSceneScale(&level_);
  if (!succeeded) return;  // the frame stays, no preview, nothing to save
  captureFrame->setVisible(false);
  // Set before the preview starts, so leaving during the flight still sends the picture.
  photoPending_ = true;
  flyPreview();
}

void LevelSkeleton::sendPendingPhoto() {
  // Reads and clears the flag in one step: the preview's landing, the next capture and the
  // destructor can all call this, and only the first one sends.
  if (!std::exchange(photoPending_, false)) return;
  SendMessageWithParams("savePhoto", nullptr);
}

LevelSkeleton::~LevelSkeleton() {
  sendPendingPhoto();
}

void LevelSkeleton::flyPreview() {
  auto& director = engine::Director::instance();
  auto preview = engine::Sprite::create(engine::Files::instance().writablePath() + kPhoto);
  preview->setName("preview");
  preview->setPosition(320, 480);
  level_.addChild(preview, 5);
  engine::Size size = preview->contentSize();
  // Scales the picture to half the frame on each axis: a 1280 wide picture on a 640 wide frame
  // gets 640 / 1280 * 0.5 = 0.25.
  preview->setScale(director.frameWidth() / size.width * 0.5f,
                    director.frameHeight() / size.height * 0.5f);
  engine::Sprite* p = preview.get();
  // The preview rests for 2 seconds, flies below the screen in 0.5 and is parked and sent 0.2
  // later, about 2.7 seconds in all. Only the flight is eased.
  p->runAction(engine::sequence(
      {engine::delay(2.0f),
       engine::cubicInOut(engine::spawn(
           {engine::moveTo(0.5f, {480, -130}), engine::scaleTo(0.5f, 0.15f / director.scaleY())})),
       engine::delay(0.2f), engine::call([this, p] {
         p->setLocalZOrder(0);
         parkPreview(p);
         sendPendingPhoto();
       })}));
}

// Each preview is a picture the size of the screen. The last one stays parked below the visible
// area; the one before it goes, or a child taking photograph after photograph would pile them up
// until the phone runs out of memory.
void LevelSkeleton::parkPreview(engine::Sprite* preview) {
  // The parked preview is still a child of the level, which keeps this plain pointer valid until
  // it is removed here.
  if (parkedPreview_ && parkedPreview_ != preview) parkedPreview_->removeFromParent();
  parkedPreview_ = preview;
}

void LevelSkeleton::levelEnd(int level) {
  level_.playEffect("sounds/spa/when-finalized.mp3");
  level_.playEffect("sounds/completion.mp3");
  auto popup = LevelUp::createLevelUp(nullptr, &level_, level);
  if (!popup) return;
  // Depth 20 puts the popup above the chrome at 1 and a preview at 5. Levels.cpp looks for it
  // among the level's direct children.
  level_.addChild(popup, 20);
  popup->showLevelEnd();
}
