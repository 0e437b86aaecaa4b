// The pieces of the publishing area (the listing category tree, members' photo uploads, and
// publishing listings and board posts), joined into one area by publish_area.cpp.
#pragma once

#include "core/db.h"
#include "core/method_registry.h"

namespace sandbox::publish {

void seed_publish(Db& db);

// member_personal_store/publish_meta, image_upload and publish_items.
void add_personal_store_methods(MethodRegistry& registry);
// member_neighborhood_hub/life_image_upload and publish_life.
void add_neighborhood_hub_methods(MethodRegistry& registry);

}  // namespace sandbox::publish
