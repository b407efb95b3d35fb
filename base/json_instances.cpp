// The one instantiation of the value tree's class templates that base/json.h declares extern.
#include "base/json.h"

template class nlohmann::basic_json<>;
template class std::vector<nlohmann::json>;
template class std::map<std::string, nlohmann::json, nlohmann::json::default_object_comparator_t>;
template class nlohmann::detail::iter_impl<const nlohmann::json>;
template class nlohmann::detail::serializer<nlohmann::json>;
template class nlohmann::json_pointer<std::string>;
