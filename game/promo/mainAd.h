#pragma once
// The more-apps panel over the main menu: the cross-promotion corner (a promoted app and a row of
// new-app thumbnails, shown only when the platform side has their pictures), the privacy button
// with its notice, and the exit panel that the back key brings up.
//
// The promotion server's documents, when asked for, replace the corner's default content and fill
// the exit panel's slots; any failure keeps the defaults.
#include <functional>
#include <string>
#include <vector>

#include "engine/events.h"
#include "engine/http.h"
#include "engine/timeline.h"
#include "game/framework/loadAd.h"
#include "game/promo/AppRow.h"

class mainAd : public loadAd {
 public:
  // `layer` is the screen below (the main menu); `menu`, which may be null, is disabled while a
  // panel is open.
  static engine::RefPtr<mainAd> createmainAd(engine::Menu* menu, engine::Layer* layer);
  using loadAd::init;  // the plain one stays as the engine calls it
  bool init(engine::Menu* menu, engine::Layer* layer);
  ~mainAd() override;

  bool onTouchBegan(const engine::Touch& touch) override;
  void onKeyReleased(engine::KeyCode key) override;

  engine::Layer* parentLayer = nullptr;  // not owned
  engine::Menu* menu = nullptr;          // not owned

  // The panel's tree (owned by this layer's tree).
  engine::Node* panelRoot = nullptr;
  engine::Timeline* panelTimeline = nullptr;
  engine::Sprite* ad = nullptr;
  engine::Node* adCross = nullptr;
  engine::Node* newImg = nullptr;
  engine::Node* newAppImages = nullptr;
  engine::Node* privacyBtn = nullptr;
  engine::Node* modal = nullptr;
  engine::Node* modalCross = nullptr;
  engine::Node* link = nullptr;
  engine::Node* btnOk = nullptr;
  // The exit panel, once built.
  engine::Node* exitRoot = nullptr;
  engine::Timeline* exitTimeline = nullptr;
  engine::Node* exitBg = nullptr;
  engine::Node* yes = nullptr;
  engine::Node* no = nullptr;
  engine::Node* exitSlots = nullptr;

  // Copies of the store at creation.
  bool onMain = false;
  bool adImageAvailable = false, thumbImageAvailable = false, exitImageAvailable = false;
  std::string mainResponse, exitResponse;

  bool touchBlocked = false;
  bool exitOpen = false;
  bool noticeOpen = false;
  bool noticeClosedByBack = false;  // the back key has closed the notice once
  // Whether the privacy button comes back after the notice closes (see keepPrivacyButton).
  bool keepFirst = false, keepSecond = true;

  // What the promotion documents filled in; empty until then.
  std::string adPackage;
  AppRow thumbnails;
  AppRow exitApps;

 private:
  bool loadPanel();
  void hideUnavailablePictures();
  void blockTouchesForAWhile();
  bool buildDefaultExitPanel();
  bool buildExitPanel();

  // The promotion documents.
  void requestPromotion(const char* document, void (mainAd::*onDone)(const engine::HttpResponse&));
  void onMainPromotion(const engine::HttpResponse& response);
  void onExitPromotion(const engine::HttpResponse& response);

  // Touch-down, in the order the panel tests them.
  bool panelTouch(engine::Vec2 at);
  bool exitTouch(engine::Vec2 at);
  void closeAd();
  void openPromotedApp();
  void openThumbnail(engine::Vec2 at);
  void openNotice();
  void closeNotice();
  void stayInGame();

  // The back key.
  void openExitPanel();
  void closeExitPanelByBack();

  bool keepPrivacyButton() const { return keepFirst || !keepSecond; }
  void enableMenu(bool on);
  void after(float seconds, std::function<void()> fn);
  void openStorePage(const std::string& package);

  engine::RefPtr<engine::KeyListener> keyListener_;
  // The promotion requests, cancelled when the panel goes: nobody is left to read an answer.
  std::vector<engine::HttpClient::Id> requests_;
};
