/*
 * Defines exception types that plug into the standard hierarchy, so callers may catch them by
 * exact type or by a standard base. Argument and invalid-operation failures are std::logic_error,
 * whereas a format failure is std::runtime_error.
 */
#pragma once
// Failures shared by every module. Each carries a sentence fit to show; argument failures name
// the parameter.
#include <stdexcept>
#include <string>

namespace Engine {

class ArgumentException : public std::invalid_argument {
public:
    // For the parameter "name" and the message "Value cannot be null.", what() gives "Value cannot
    // be null. (Parameter 'name')" while Message() keeps the bare sentence. The base is built
    // first, so it reads paramName before the last initializer moves it.
    ArgumentException(const std::string& message, std::string paramName)
        : std::invalid_argument(paramName.empty() ? message : message + " (Parameter '" + paramName + "')"),
          message_(message),
          paramName_(std::move(paramName)) {}
    const std::string& Message() const { return message_; }
    const std::string& ParamName() const { return paramName_; }

private:
    std::string message_;
    std::string paramName_;
};

class ArgumentNullException : public ArgumentException {
public:
    explicit ArgumentNullException(std::string paramName)
        : ArgumentException("Value cannot be null.", std::move(paramName)) {}
};

class ArgumentOutOfRangeException : public ArgumentException {
public:
    ArgumentOutOfRangeException(std::string paramName, std::string actualValue, const std::string& message)
        : ArgumentException(message, std::move(paramName)), actualValue_(std::move(actualValue)) {}
    // Kept apart from the text: what() does not include it unless the message does.
    const std::string& ActualValue() const { return actualValue_; }

private:
    std::string actualValue_;
};

class InvalidOperationException : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class FormatException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace Engine
