#pragma once

class DatabaseHelper;

// A large menu for the products screen: 500 products in 8 categories, each with its own JPEG photo
// of about 40 KB stored as a data URI (as the product form stores a chosen file).
namespace BenchProducts {

constexpr int kProducts = 500;
constexpr int kCategories = 8;
constexpr int kImageBytes = 40 * 1024;

// Writes the categories and products; returns the average size of the encoded images, in bytes.
int seedProducts(DatabaseHelper &helper);

} // namespace BenchProducts
