// placeholder until the room's handlers land
