import { fireEvent, render } from "@testing-library/react";
import { ProfileDialog, type ProfileDialogProps } from "./ProfileDialog";

const props: ProfileDialogProps = {
  nickname: "小明",
  initial: "小",
  picture: "blob:first",
  saving: false,
  uploading: false,
  onSave: () => undefined,
  onAvatar: () => undefined,
  onClose: () => undefined,
};

const avatarPicture = () => document.querySelector<HTMLImageElement>(".user-avatar-editor img");
/** The picture is there and not hidden. */
const pictureShown = () => {
  const picture = avatarPicture();
  return picture !== null && getComputedStyle(picture).display !== "none";
};

describe("ProfileDialog", () => {
  it("hides a picture that failed to load and shows the next one, as after an avatar upload", () => {
    const { rerender } = render(<ProfileDialog {...props} />);
    expect(pictureShown()).toBe(true);
    fireEvent.error(avatarPicture()!);
    expect(pictureShown()).toBe(false);

    rerender(<ProfileDialog {...props} picture="blob:after-upload" />);
    expect(pictureShown()).toBe(true);
    expect(avatarPicture()).toHaveAttribute("src", "blob:after-upload");
  });
});
