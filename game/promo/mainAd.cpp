/*
 * Builds the corner panel and the exit panel from node files, fills them from two downloaded
 * documents, and turns touches and the back key into animations, store pages or leaving the game.
 * init loads the corner, starts the requests and builds the exit panel; the answers come back
 * through onMainPromotion and onExitPromotion. Touches pass through onTouchBegan to panelTouch and
 * then exitTouch, while onKeyReleased handles the back key. Both paths share exitOpen, noticeOpen
 * and the scene-touch switch. Closing and tapping actions typically switch scene touch off, play
 * an animation and switch it back on after kSettle.
 */
#include "game/promo/mainAd.h"

#include "engine/actions.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/nodefile.h"
#include "engine/settings.h"
#include "engine/url.h"
#include "game/app/SettingsKeys.h"
#include "game/app/StoredLinks.h"
#include "game/framework/HitTest.h"
#include "game/framework/NativeBridge.h"
#include "game/promo/ParentalGate.h"

namespace {

const char* const kPanelFile = "mainAdPort.csb";
const char* const kExitFile = "exitMenu.csb";
constexpr float kSettle = 0.5f;        // the panel's animations take half a second
constexpr float kBlockSeconds = 4.0f;  // how long a new panel ignores touches at most
constexpr int kFullyOpaque = 251;      // the promoted app takes taps only once it is shown

// A child the content must have; null with a log line naming the file when it is missing.
engine::Node* part(engine::Node* parent, const char* name, const char* file) {
  // A null parent is passed through as a missing child, so lookups can be chained without a test
  // after each one. One missing node therefore also logs a line for each descendant looked up
  // through it.
  engine::Node* child = parent ? parent->childByName(name) : nullptr;
  if (!child) engine::log("mainAd: %s has no \"%s\" where the panel needs it", file, name);
  return child;
}

// A node file's tree and its timeline on it, paused at the first frame, at the screen centre.
engine::Node* placeTree(engine::Node* owner, const char* file, engine::Timeline** timeline) {
  engine::RefPtr<engine::Node> root = engine::loadNode(file);
  engine::RefPtr<engine::Timeline> frames = engine::loadTimeline(file);
  // Both halves are loaded before anything is attached, so a failure leaves the owner's tree and
  // the caller's timeline pointer untouched.
  if (!root || !frames) return nullptr;
  root->setPosition(320, 480);
  root->setGlobalZOrder(20);
  owner->addChild(root, 0);
  root->runAction(frames);
  frames->gotoFrameAndPause(0);
  *timeline = frames.get();
  // The raw pointer outlives the local reference because the owner's tree holds the node from
  // addChild on.
  return root.get();
}

}  // namespace

engine::RefPtr<mainAd> mainAd::createmainAd(engine::Menu* menu, engine::Layer* layer) {
  return engine::createInit<mainAd>(menu, layer);
}

mainAd::~mainAd() {
  for (engine::HttpClient::Id id : requests_)
    engine::HttpClient::instance().cancel(id);
  // The key listener has a fixed priority and so outlives the tree unless it is taken out.
  if (keyListener_) engine::EventDispatcher::instance().remove(keyListener_.get());
}

bool mainAd::init(engine::Menu* withMenu, engine::Layer* layer) {
  if (!loadAd::init()) return false;
  parentLayer = layer;
  menu = withMenu;
  auto& settings = engine::Settings::instance();
  onMain = settings.getBool(keys::isOnMain, false);
  adImageAvailable = settings.getBool(keys::downloadAdImageComplete, false);
  thumbImageAvailable = settings.getBool(keys::downloadThumbImageComplete, false);
  exitImageAvailable = settings.getBool(keys::downloadExitImageComplete, false);
  // keys::kNull is the value for "nothing stored"; with it init does not ask for the main document
  // and the default corner stays.
  mainResponse = settings.getString(keys::rulesMetaResponce, keys::kNull);
  exitResponse = settings.getString(keys::rulesExitMetaResponce, "");

  auto listener = engine::TouchListener::create();
  listener->swallow = true;
  listener->onBegan = [this](const engine::Touch& t) { return onTouchBegan(t); };
  engine::EventDispatcher::instance().addWithSceneGraphPriority(listener.get(), this);
  settings.setBool(keys::isAdShowing, false);

  // The panel must be loaded before the steps below: hideUnavailablePictures uses its nodes
  // unchecked, and without a server requestPromotion runs its handler before it returns.
  if (!loadPanel()) return false;
  hideUnavailablePictures();
  blockTouchesForAWhile();
  if (mainResponse != keys::kNull) requestPromotion("main", &mainAd::onMainPromotion);
  touchBlocked = true;
  // Without an exit picture the touch block ends here, inside init, rather than after
  // kBlockSeconds. The timer started above still runs and, four seconds in, enables scene touch
  // unless the exit panel is open.
  if (!exitImageAvailable) return buildDefaultExitPanel();
  // The exit panel is there at once, its slots empty until the exit promotion fills them: the
  // back key must not wait on the network.
  if (!buildExitPanel()) return false;
  requestPromotion("exit", &mainAd::onExitPromotion);
  return true;
}

bool mainAd::loadPanel() {
  panelRoot = placeTree(this, kPanelFile, &panelTimeline);
  if (!panelRoot) return false;
  // An "ad" node that is not a sprite also becomes null here. The cast logs nothing itself, so the
  // line in the log is then the one about "cross".
  ad = dynamic_cast<engine::Sprite*>(part(panelRoot, "ad", kPanelFile));
  adCross = part(ad, "cross", kPanelFile);
  newImg = part(panelRoot, "newImg", kPanelFile);
  newAppImages = part(newImg, "newAppImages", kPanelFile);
  privacyBtn = part(panelRoot, "privacyBtn", kPanelFile);
  modal = part(panelRoot, "modal", kPanelFile);
  modalCross = part(modal, "cross", kPanelFile);
  link = part(modal, "link", kPanelFile);
  btnOk = part(modal, "btnOk", kPanelFile);
  // newImg and modal need no test of their own: if either is missing, the lookups below it give
  // null too. A null newImg, for example, makes newAppImages null.
  if (!ad || !adCross || !newAppImages || !privacyBtn || !modalCross || !link || !btnOk) {
    return false;
  }
  link->setPosition(link->position() + engine::Vec2{6, 0});
  return true;
}

void mainAd::hideUnavailablePictures() {
  if (!adImageAvailable) {
    ad->setVisible(false);
    // Opacity matters as well as visibility, since panelTouch decides by opacity whether the
    // promoted app takes taps.
    ad->setOpacity(0);
  }
  if (!thumbImageAvailable) {
    newImg->setVisible(false);
    newImg->setOpacity(0);
  }
}

void mainAd::blockTouchesForAWhile() {
  touchBlocked = true;
  disableSceneTouch();
  after(kBlockSeconds, [this] {
    touchBlocked = false;
    // An exit panel opened meanwhile keeps the screen below it still.
    if (!exitOpen) enableSceneTouch();
  });
}

bool mainAd::buildDefaultExitPanel() {
  enableSceneTouch();
  exitOpen = false;
  touchBlocked = false;
  return buildExitPanel();
}

bool mainAd::buildExitPanel() {
  // A second call is harmless: the panel is built and its key listener registered once.
  if (exitRoot) return true;
  engine::Node* root = placeTree(this, kExitFile, &exitTimeline);
  if (!root) return false;
  root->setAnchor({0.5f, 0.5f});
  exitBg = part(root, "bg", kExitFile);
  yes = part(exitBg, "yes", kExitFile);
  no = part(exitBg, "no", kExitFile);
  exitSlots = part(exitBg, "promoSlots", kExitFile);
  if (!yes || !no || !exitSlots) return false;
  // Set only after every part is found, so a non-null exitRoot tells exitTouch and onKeyReleased
  // that the buttons, slots and timeline can be used. The key listener follows for the same
  // reason.
  exitRoot = root;
  keyListener_ = engine::KeyListener::create();
  keyListener_->onReleased = [this](engine::KeyCode key) { onKeyReleased(key); };
  engine::EventDispatcher::instance().addWithFixedPriority(keyListener_.get(), 3);
  return true;
}

// --- the promotion documents ---

void mainAd::requestPromotion(const char* document,
                              void (mainAd::*onDone)(const engine::HttpResponse&)) {
  std::string server = storedLinkText(keys::promotionServer, "");
  if (server.empty()) {
    // No server to ask: the outcome is that of a request that failed.
    (this->*onDone)(engine::HttpResponse{});
    return;
  }
  engine::HttpClient::Limits limits;
  limits.connectTimeout = 4;
  limits.maxBody = kMaxDocumentBytes;
  // The callback captures `this`, so the id is kept for the destructor to cancel. Ids of finished
  // requests are not taken out, so the destructor passes those to cancel as well.
  requests_.push_back(engine::HttpClient::instance().get(
      promotionUrl(server, document), "Get Response",
      [this, onDone](const engine::HttpResponse& response) { (this->*onDone)(response); }, limits));
}

void mainAd::onMainPromotion(const engine::HttpResponse& response) {
  if (!response.succeeded) return;  // the client has logged why; the default corner stays
  MainPromotion promotion;
  std::string reason;
  if (!parseMainPromotion(response.body, promotion, reason)) {
    engine::log("promotion: %s: %s", response.url.c_str(), reason.c_str());
    return;
  }
  // The two parts are applied independently: a document with thumbnails but no ad fills the row
  // and leaves the promoted app as it was. Until an ad arrives adPackage is empty, and a tap on
  // the picture plays the closing animation without opening a store page.
  if (promotion.ad) {
    adPackage = promotion.ad->package;
    showPicture(ad, promotion.ad->picture);
  }
  if (!promotion.thumbnails.empty()) thumbnails.fill(newAppImages, promotion.thumbnails);
}

void mainAd::onExitPromotion(const engine::HttpResponse& response) {
  if (!response.succeeded) return;
  ExitPromotion promotion;
  std::string reason;
  if (!parseExitPromotion(response.body, promotion, reason)) {
    engine::log("promotion: %s: %s", response.url.c_str(), reason.c_str());
    return;
  }
  // Unlike the thumbnails, an empty list is passed on too.
  exitApps.fill(exitSlots, promotion.slots);
}

// --- touches ---

bool mainAd::onTouchBegan(const engine::Touch& touch) {
  // The block covers the exit panel's buttons as well. The back key does not look at this flag, so
  // it can bring the exit panel up while touches are still refused.
  if (touchBlocked) return false;
  // Corner taps need scene touch on and the exit panel closed. A touch the corner does not take is
  // still offered to exitTouch, which works with scene touch off, as it is while the exit panel is
  // open.
  if (isSceneTouchEnable() && !exitOpen && panelTouch(touch.location)) return true;
  return exitTouch(touch.location);
}

bool mainAd::panelTouch(engine::Vec2 at) {
  // The cross is a child of the ad and is tested first, so a tap where the two overlap closes the
  // ad rather than opening the store. At opacity 250 neither answers; at 251 both do.
  bool adShown = ad->opacity() >= kFullyOpaque;
  if (adShown && hitsNode(adCross, at)) {
    closeAd();
  } else if (adShown && hitsNode(ad, at)) {
    openPromotedApp();
  } else if (newImg->isVisible() && !noticeOpen && hitsNode(newImg, at)) {
    openThumbnail(at);
  } else if (privacyBtn->isVisible() && hitsNode(privacyBtn, at)) {
    openNotice();
  } else if (!privacyBtn->isVisible() && (hitsNode(modalCross, at) || hitsNode(btnOk, at))) {
    closeNotice();
  } else {
    return false;
  }
  return true;
}

bool mainAd::exitTouch(engine::Vec2 at) {
  if (!exitRoot) return false;
  if (hitsNode(no, at)) {
    stayInGame();
  } else if (hitsNode(yes, at)) {
    engine::Director::instance().end(0);
  } else if (std::string app = exitOpen ? exitApps.packageAt(at) : ""; !app.empty()) {
    // Reached only with the exit panel open and a non-empty package under the touch; an empty slot
    // leaves the touch unclaimed.
    openStorePage(app);
  } else {
    return false;
  }
  return true;
}

void mainAd::closeAd() {
  disableSceneTouch();
  panelTimeline->play("adOutGoing", false);
  after(kSettle, [this] {
    enableSceneTouch();
    exitOpen = false;
    engine::Settings::instance().setBool(keys::isAdShowing, false);
    enableMenu(true);
  });
}

void mainAd::openPromotedApp() {
  disableSceneTouch();
  openStorePage(adPackage);
  panelTimeline->play("adOutGoing", false);
  after(kSettle, [this] {
    enableSceneTouch();
    engine::Settings::instance().setBool(keys::isAdShowing, false);
    enableMenu(true);
  });
}

void mainAd::openThumbnail(engine::Vec2 at) {
  disableSceneTouch();
  // An empty package opens nothing, but the tap is still claimed and the half-second pause still
  // runs.
  openStorePage(thumbnails.packageAt(at));
  after(kSettle, [this] {
    enableSceneTouch();
    enableMenu(true);
  });
}

void mainAd::openNotice() {
  disableSceneTouch();
  privacyBtn->setVisible(false);
  link->setVisible(true);
  panelTimeline->play("policyInComing", false);
  engine::Settings::instance().setBool(keys::isAdShowing, true);
  // Set at once, not after the animation, so the thumbnail row stops taking taps immediately and
  // the back key already sees an open notice.
  noticeOpen = true;
  after(kSettle, [this] {
    enableSceneTouch();
    enableMenu(true);
  });
}

void mainAd::closeNotice() {
  disableSceneTouch();
  // With the header's initial values, keepFirst false and keepSecond true, this gives false ||
  // !true, which is false, and the button stays hidden after the notice closes.
  privacyBtn->setVisible(keepPrivacyButton());
  link->setVisible(false);
  noticeOpen = false;
  panelTimeline->play("policyOutGoing", false);
  after(kSettle, [this] {
    enableSceneTouch();
    engine::Settings::instance().setBool(keys::isAdShowing, false);
    enableMenu(true);
  });
}

void mainAd::stayInGame() {
  // Cleared before the animation ends, so the slots stop opening store pages at once, while the
  // screen below waits out kSettle.
  exitOpen = false;
  SendMessageWithParams("hideAd", nullptr);
  after(kSettle, [this] {
    enableSceneTouch();
    enableMenu(true);
  });
  exitTimeline->play("exitOut", false);
}

// --- the back key ---

void mainAd::onKeyReleased(engine::KeyCode key) {
  if (key != engine::KeyCode::Back || !exitRoot) return;
  // An open notice closes first, once. Only an open one: taking a press to "close" a notice that
  // is not there would leave the exit panel needing a third press to close.
  if (noticeOpen && !privacyBtn->isVisible() && !noticeClosedByBack) {
    noticeClosedByBack = true;
    closeNotice();
  } else if (!exitOpen) {
    openExitPanel();
  } else {
    closeExitPanelByBack();
  }
}

void mainAd::openExitPanel() {
  if (!noticeOpen) {
    exitTimeline->play("exitIn", false);
    exitOpen = true;
    SendMessageWithParams("hideAd", nullptr);
  }
  privacyBtn->setVisible(keepPrivacyButton());
  noticeOpen = false;
  panelTimeline->play("policyOutGoing", false);
  // No timer here switches these back on; that is left to stayInGame or closeExitPanelByBack,
  // whichever closes the exit panel.
  disableSceneTouch();
  enableMenu(false);
}

void mainAd::closeExitPanelByBack() {
  exitOpen = false;
  bool loading = engine::Settings::instance().getBool(keys::isOnLoading, false);
  // onMain is the copy taken in init, while the loading flag is read afresh at each press.
  // stayInGame sends the same message without either condition.
  if (onMain || loading) SendMessageWithParams("hideAd", nullptr);
  after(kSettle, [this] {
    enableSceneTouch();
    enableMenu(true);
  });
  exitTimeline->play("exitOut", false);
}

// --- helpers ---

void mainAd::enableMenu(bool on) {
  if (menu) menu->setEnabled(on);
}

void mainAd::after(float seconds, std::function<void()> fn) {
  // Each call starts its own action and cancels no earlier one, so overlapping delays all run,
  // each changing the shared flags when its time comes.
  runAction(engine::sequence({engine::delay(seconds), engine::call(std::move(fn))}));
}

void mainAd::openStorePage(const std::string& package) {
  if (package.empty()) return;
  // The link is built now and held by value, so the callback does not depend on the caller's
  // string, which may be a local as in exitTouch.
  ParentalGate::guard([link = storeLink(package)] { engine::openURL(link); });
}
