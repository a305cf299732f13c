// The service calls of the sign-in form besides the sign-in itself (which the auth store makes).
import { AuthApi, type CaptchaScene } from "../api";

export function checkPhoneRegistered(phone: string) {
  return AuthApi.checkPhoneRegistered(phone);
}

export function sendVerificationCode(phone: string, scene: CaptchaScene) {
  return AuthApi.sendCaptcha(phone, scene);
}
