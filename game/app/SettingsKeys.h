#pragma once
// Every key the game keeps in the settings store. The platform side reads and writes the same
// store, so the spellings are fixed exactly as they stand ("laodingImages" and
// "rulesMetaResponce" included).
namespace keys {

inline constexpr const char* touchState = "touchState";
inline constexpr const char* touchStateParentScene = "touchStateParentScene";
inline constexpr const char* soundState = "soundState";
inline constexpr const char* effectState = "effectState";
inline constexpr const char* firstStart = "firstStart";
inline constexpr const char* isAdLoaded = "isAdLoaded";
inline constexpr const char* scaleY = "scaleY";
inline constexpr const char* adData = "adData";
inline constexpr const char* bannerAllowed = "bannerAllowed";
inline constexpr const char* useCase = "useCase";
inline constexpr const char* load = "load";
inline constexpr const char* show = "show";
inline constexpr const char* isAdShowing = "isAdShowing";
inline constexpr const char* isOnMain = "isOnMain";
inline constexpr const char* isOnLoading = "isOnLoading";
inline constexpr const char* rulesMetaResponce = "rulesMetaResponce";
inline constexpr const char* rulesExitMetaResponce = "rulesExitMetaResponce";
inline constexpr const char* exitImagePath = "exitImagePath";
inline constexpr const char* adImagePath = "adImagePath";
inline constexpr const char* newImagePath = "newImagePath";
inline constexpr const char* laodingImages = "laodingImages";
inline constexpr const char* downloadAdImageComplete = "downloadAdImageComplete";
inline constexpr const char* downloadExitImageComplete = "downloadExitImageComplete";
inline constexpr const char* downloadThumbImageComplete = "downloadThumbImageComplete";
inline constexpr const char* sceneTurn = "sceneTurn";
inline constexpr const char* HandPointerPosition = "HandPointerPosition";
inline constexpr const char* GirlDressUp[] = {"GirlDressUp1", "GirlDressUp2", "GirlDressUp3",
                                              "GirlDressUp4", "GirlDressUp5", "GirlDressUp6"};
inline constexpr const char* GroomDressUp[] = {"GroomDressUp1", "GroomDressUp2", "GroomDressUp3",
                                               "GroomDressUp4", "GroomDressUp5"};
inline constexpr const char* deco = "deco";
inline constexpr const char* sticker = "sticker";
inline constexpr const char* upper = "upper";
inline constexpr const char* dress = "dress";

// The store's publisher search of the more-games button looks for this name.
inline constexpr const char* publisherName = "publisherName";
inline constexpr const char* kDefaultPublisherName = "Atelier Games";
// The promotion server's base address (http or https); empty means no promotion requests.
inline constexpr const char* promotionServer = "promotionServer";
// Whether a grown-up's question stands before every way out of the app (default true).
inline constexpr const char* parentalGate = "parentalGate";

// The text that stands for "no value" in the promotion keys.
inline constexpr const char* kNull = "NULL";

}  // namespace keys
