#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// One language's story from a sample book's "<lang>/index.md": the title
// from the first "# " header, then per picture reference its file name, its
// description and the paragraphs that follow it.
struct SampleStory {
    struct Scene {
        std::string picture;     // the file name, such as "01.jpg"
        std::string description; // the picture's alternative text
        std::string text;        // paragraphs separated by a blank line
    };

    std::string title;
    std::vector<Scene> scenes;

    // Absent when the file cannot be read.
    static std::optional<SampleStory> read(const std::filesystem::path &markdown);
};
