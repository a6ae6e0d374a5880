/*
 * Shows the title screen and takes the child from there to the level hub or to the store. init()
 * loads the node tree and insists on the parts the later steps rely on, onEnter() hangs them in
 * the scene with one running timeline each, and onEnterTransitionDidFinish() starts the idle loops
 * and the banner poll. Touches are turned away while the isAdShowing setting is true; otherwise
 * the play button is tried before the more-games button. Leaving is a timed sequence that first
 * shuts off input and only then replaces the scene.
 */
#include "game/scenes/front/MainMenu.h"

#include "engine/actions.h"
#include "engine/events.h"
#include "engine/log.h"
#include "engine/nodefile.h"
#include "engine/settings.h"
#include "engine/texture.h"
#include "engine/url.h"
#include "game/app/SettingsKeys.h"
#include "game/app/StoredLinks.h"
#include "game/framework/HitTest.h"
#include "game/framework/NativeBridge.h"
#include "game/promo/ParentalGate.h"
#include "game/scenes/front/GamePlaySceneSelection.h"

namespace {

const char* const kPageFile = "mainPage.csb";
const char* const kPollKey = "collectDataKey1";
constexpr float kPollSeconds = 0.2f;
constexpr float kPollStopSeconds = 8.0f;
constexpr int kParticleZ = 6;

// Plays one animation of a timeline; an action step of the idle loops.
engine::FinitePtr play(engine::Timeline* timeline, const char* animation) {
  // The action keeps both raw pointers until it runs, so pass a timeline that lives as long as the
  // loop and a string literal as the name.
  return engine::call([timeline, animation] { timeline->play(animation, false); });
}

}  // namespace

engine::RefPtr<engine::Scene> MainMenu::createScene() {
  auto layer = create();
  if (!layer) return nullptr;
  auto scene = engine::Scene::createWithPhysics();
  scene->addChild(layer);
  return scene;
}

engine::RefPtr<MainMenu> MainMenu::create() {
  return engine::createInit<MainMenu>();
}

bool MainMenu::init() {
  if (!loadAd::init()) return false;
  engine::TextureCache::instance().clear();
  engine::Settings::instance().setInt(keys::sceneTurn, 0);

  routeTouches(true);

  // Held by a counted reference because it joins the tree only in onEnter(); the drag particle is
  // added right here, so the tree owns it and a raw pointer is enough.
  touchParticle = engine::ParticleSystem::create("particles/click.plist");
  auto drag = engine::ParticleSystem::create("particles/moveParticle.plist");
  drag->setPosition(320, 480);
  addChild(drag, kParticleZ);
  drag->stopSystem();
  dragParticle = drag.get();

  rootNode = engine::loadNode(kPageFile);
  rootTimeline = engine::loadTimeline(kPageFile);
  return rootNode && rootTimeline && findParts();
}

bool MainMenu::findParts() {
  playButton = rootNode->childByName("play");
  moreGamesButton = rootNode->childByName("moregames");
  title = rootNode->childByName("Title");
  girl = rootNode->childByName("girl");
  boy = rootNode->childByName("boy");
  // A node of this name that is not a particle system comes out null here and fails the check
  // below just like a missing one.
  playParticle = dynamic_cast<engine::ParticleSystem*>(rootNode->childByName("play_particle"));
  if (playButton && moreGamesButton && title && girl && boy && playParticle) return true;
  engine::log("MainMenu: %s lacks one of play, moregames, Title, girl, boy, play_particle",
              kPageFile);
  return false;
}

void MainMenu::onEnter() {
  loadAd::onEnter();
  stopbackGroundMusic();
  playbackGroundMusic("sounds/bg.mp3");

  touchParticle->setPosition(320, 480);
  addChild(touchParticle, kParticleZ);
  touchParticle->stopSystem();

  addChild(rootNode, 0);
  rootNode->runAction(rootTimeline);
  addSoundButton(45.12f, 901.17f, this);
  playTimeline = runTimeline(playButton, "play.csb");
  moreGamesTimeline = runTimeline(moreGamesButton, "more_games.csb");
  titleTimeline = runTimeline(title, "Title.csb");
  girlTimeline = runTimeline(girl, "MainPageGirl.csb");
  boyTimeline = runTimeline(boy, "MainPageBoy.csb");
  // The title holds its first frame until startIdleLoops() sets it moving, 0.667 + 0.65 = 1.317 s
  // after the transition has ended.
  titleTimeline->gotoFrameAndPause(0);

  bannerBackdrop = addBannerBackdrop();

  auto& settings = engine::Settings::instance();
  settings.setBool(keys::bannerAllowed, true);
  engine::RefPtr<mainAd> ad = mainAd::createmainAd(nullptr, this);
  settings.setBool(keys::isAdShowing, false);
  settings.setBool(keys::isOnMain, true);
  SendMessageWithParams("hideAd", nullptr);
  setScaleY(1.0f);
  // Depth 30 puts the panel above the page (0) and the particles (6). The tree keeps it alive once
  // the local reference is gone; without a panel the pointer below is null.
  if (ad) addChild(ad, 30);
  panel = ad.get();
  setSceneScale(this);
}

// A child node file's timeline, running on the node that embeds the file. An empty timeline
// stands in for a file that cannot be read, so that the idle loops never meet a null.
engine::Timeline* MainMenu::runTimeline(engine::Node* node, const char* file) {
  engine::RefPtr<engine::Timeline> timeline = engine::loadTimeline(file);
  if (!timeline) timeline = engine::Timeline::create(engine::TimelineData{});
  node->runAction(timeline);
  return timeline.get();
}

void MainMenu::onEnterTransitionDidFinish() {
  loadAd::onEnterTransitionDidFinish();
  playEffect("sounds/welcome.mp3");
  // The first poll is made by hand, so a banner height that is already known takes effect at once
  // and not 0.2 s later.
  collectAdsStatus(0);
  schedule([this](float dt) { collectAdsStatus(dt); }, kPollKey, kPollSeconds);
  startIdleLoops();
}

void MainMenu::startIdleLoops() {
  using engine::delay;
  using engine::repeatForever;
  using engine::sequence;
  engine::Timeline* root = rootTimeline.get();
  rootNode->runAction(repeatForever(sequence({play(root, "dhagaBallMoveing"), delay(10)})));
  // Starting an animation takes no time, so the delays alone set the rhythm: the girl breathes at
  // 0 s, moves her face at 2.5 s and starts over at 7.5 s. The boy's round lasts 4.33 s, which
  // keeps the two from moving in step.
  girl->runAction(repeatForever(sequence({play(girlTimeline, "Breathing"), delay(2.5f),
                                          play(girlTimeline, "faceMovement"), delay(5.0f)})));
  boy->runAction(repeatForever(sequence({play(boyTimeline, "breathing"), delay(2.33f),
                                         play(boyTimeline, "Facemovemnt"), delay(2.0f)})));
  playTimeline->play("scrollDwon", false);
  moreGamesTimeline->play("breathing", true);
  runAction(
      sequence({delay(0.667f), engine::call([this] { playTimeline->play("movement", true); }),
                delay(0.65f), engine::call([this] { titleTimeline->play("movement", true); })}));
}

void MainMenu::collectAdsStatus(float) {
  // Until the flag is set a poll changes nothing and the schedule simply runs on, with no time
  // limit.
  if (!engine::Settings::instance().getBool(keys::scaleY, false)) return;
  ++adPollCount;
  setSceneScale(this);
  // From the first ready poll the schedule lives 8 s more, about 40 polls at 0.2 s, and each of
  // them applies the scene scale again.
  runAction(engine::sequence(
      {engine::delay(kPollStopSeconds), engine::call([this] { unschedule(kPollKey); })}));
}

// --- touches ---

bool MainMenu::onTouchBegan(const engine::Touch& touch) {
  panelInFront = engine::Settings::instance().getBool(keys::isAdShowing, false);
  if (!isSceneTouchEnable() || panelInFront) return false;
  // The particles are children of this layer, so they need its own coordinates, which differ from
  // the touch location once the layer is scaled; the hit tests take the location as it came.
  engine::Vec2 at = toNodeSpace(touch.location);
  touchParticle->setPosition(at);
  touchParticle->resetSystem();
  dragParticle->setPosition(at);
  dragParticle->resetSystem();
  if (hitsNode(playButton, touch.location)) {
    leaveForTheHub();
  } else if (hitsNode(moreGamesButton, touch.location)) {
    stopAllEffect();
    playEffect("sounds/selection.mp3");
    stopParticles();
    // The store page opens only from the callback handed to the gate, not directly from the tap.
    ParentalGate::guard([this] { openPublisherPage(); });
  }
  return true;
}

void MainMenu::onTouchMoved(const engine::Touch& touch) {
  dragParticle->setPosition(toNodeSpace(touch.location));
}

void MainMenu::onTouchEnded(const engine::Touch&) {
  stopParticles();
}

void MainMenu::onTouchCancelled(const engine::Touch&) {
  stopParticles();
}

void MainMenu::leaveForTheHub() {
  stopParticles();
  playParticle->resetSystem();
  playParticle->setVisible(true);
  stopAllEffect();
  playEffect("sounds/playBtn.mp3");
  // Nothing may start while the menu is on its way out.
  engine::EventDispatcher::instance().removeAllListeners();
  disableSceneTouch();
  // The sequence runs on the button, not on the menu, so the stopAllActions() in its last step
  // does not hit the sequence it is called from. The voice comes at 0.75 s and the change of scene
  // at 1.5 s.
  playButton->runAction(engine::sequence({engine::delay(0.75f), engine::call([this] {
                                            stopAllEffect();
                                            playEffect("sounds/letsPlay.mp3");
                                          }),
                                          engine::delay(0.75f), engine::call([this] {
                                            stopAllActions();
                                            unscheduleAll();
                                            goToTheHub();
                                          })}));
}

// This menu has let go of its touches by now: when the hub cannot be built (its node file is
// broken) a fresh menu takes the child back rather than this one staying, deaf.
void MainMenu::goToTheHub() {
  engine::RefPtr<engine::Scene> hub = GamePlaySceneSelection::createScene();
  // The reference returned by createScene() is a temporary that lives until runScene() has
  // returned, so the raw pointer is valid for the whole call.
  runScene(hub ? hub.get() : createScene().get());
}

void MainMenu::openPublisherPage() {
  std::string publisher = storedLinkText(keys::publisherName, keys::kDefaultPublisherName);
  // The name becomes part of a query, where a space or an ampersand would break the address; "A B"
  // goes in as "A%20B".
  engine::openURL("market://search?q=pub:" + engine::percentEncode(publisher));
}

void MainMenu::stopParticles() {
  touchParticle->stopSystem();
  dragParticle->stopSystem();
}
