#pragma once

#include <juce_core/juce_core.h>

#include "Nano.h"

// Base of the framework's own classes: an observer that drops all its connections when
// it goes, after telling whoever watches it through its destroyed signal.
class Object : public Nano::Observer
{
public:
    Object() = default;
    virtual ~Object();

    Object (const Object&) = delete;
    Object& operator= (const Object&) = delete;

    virtual juce::String getClassName() const = 0;

    Nano::Signal<void (Object*)> destroyed;
};

// A weak pointer to an Object that becomes null when the object is destroyed.
class ObjectPointer : public Nano::Observer
{
public:
    explicit ObjectPointer (Object* objectToPointTo = nullptr);
    ObjectPointer (const ObjectPointer& other);
    ~ObjectPointer();

    ObjectPointer& operator= (const ObjectPointer&) = delete;

    Object* get() const noexcept { return target; }

    template <typename ObjectType>
    ObjectType* getAs() const noexcept { return dynamic_cast<ObjectType*> (target); }

    void objectDestroyed (Object*) { target = nullptr; }

private:
    Object* target = nullptr;
};
