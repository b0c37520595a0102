#include "res/asset_delivery.h"

namespace MyFramework {

engine::Routine DeliverAsset(StartAssetRead startRead, AssetCallback callBack) {
  auto request = startRead();
  co_yield request;
  auto result = engine::ApplyInstantiationRule(request->GetAsset());
  if (callBack) callBack(result);
}

}  // namespace MyFramework
