/*
 * Object tells its watchers it is going; ObjectPointer watches through its own connection and
 * nulls itself.
 */
#include "Object.h"

Object::~Object()
{
    destroyed.fire (this);
    destroyed.removeAll();
    removeAll();
}

ObjectPointer::ObjectPointer (Object* objectToPointTo)
    : target (objectToPointTo)
{
    if (target != nullptr)
        target->destroyed.connect<&ObjectPointer::objectDestroyed> (this);
}

// A copy makes a connection of its own rather than sharing one.
ObjectPointer::ObjectPointer (const ObjectPointer& other)
    : ObjectPointer (other.target)
{
}

ObjectPointer::~ObjectPointer()
{
    removeAll();
}
