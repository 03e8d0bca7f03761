#pragma once
// Keys of every value the SDK keeps in the engine's preference store. The Parts that own each
// value say what they keep in it; nothing here reads or writes.

namespace vesk {

struct Constants {
    static constexpr const char* GDPRPrefKey = "Vesk.GDPR";                 ///< consent-screen texts (JSON)
    static constexpr const char* VIPUserKey = "Tarn.VIPUser";               ///< int: 1 = VIP, no ads
    static constexpr const char* AnalyticsData = "Vesk.AnalyticsUserData";  ///< analytics user record (JSON)
    static constexpr const char* EventData = "Vesk.EventData";             ///< undelivered HTTP events (JSON)
    static constexpr const char* EventDatagRPC = "Vesk.EventData.gRPC";    ///< undelivered gRPC events (JSON)
    static constexpr const char* ConfigLogLevel = "Vesk.Config.LogLevel";  ///< int: forced log level
    static constexpr const char* CrossPromotionData = "Vesk.CrossPromo";   ///< last cross-promo answer (JSON)
    static constexpr const char* CrossPromotionCacheTime = "Vesk.CrossPromoCacheTime";  ///< decimal int64
    static constexpr const char* AppVersion = "Vesk.AppVersion";  ///< app version at last start
    static constexpr const char* RateUs = "Vesk.RateUsShown";     ///< int flag
    static constexpr const char* ConversionValueData =
        "Vesk.ConversionValueData";  ///< conversion state (JSON)
    static constexpr const char* WasStepbackSamplingUser =
        "Vesk.StepbackSamplingUser";  ///< int: sampling roll
};

}  // namespace vesk
